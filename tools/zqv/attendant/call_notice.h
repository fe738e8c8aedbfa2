#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/zqv/attendant/call_log.h"

namespace zqv::cli {

using NoticeFields = std::vector<std::pair<std::string, std::string>>;

// The call as environment variables for a hook: ZQV_CALL_ID, ZQV_CALL_TIME, ZQV_CALL_LINE,
// ZQV_CALL_NUMBER, ZQV_CALL_NAME, ZQV_CALL_WAITING (0 or 1), ZQV_CALL_RULE, ZQV_CALL_ACTION,
// ZQV_CALL_OUTCOME, ZQV_CALL_DURATION (seconds), ZQV_CALL_FILE, ZQV_CALL_PAGES.
NoticeFields NoticeEnvironment(const CallRecord& call, std::int64_t id);

// The same as one JSON object, keys in lower case without the prefix ("id", "number", ...).
std::string NoticeJson(const CallRecord& call, std::int64_t id);

// Runs `argv` (the program, then its arguments; no shell) with `fields` added to this
// program's environment, and waits for it up to `limit` (its process group is killed then).
// Why it failed, or nullopt when it ran and exited with status 0. The platform's.
std::optional<std::string> RunHook(const std::vector<std::string>& argv, const NoticeFields& fields,
                                   std::chrono::milliseconds limit);

// POSTs `json` to `url`; why it failed (no answer, or an HTTP status from 400), or nullopt.
std::optional<std::string> PostWebhook(const std::string& url, const std::string& json,
                                       std::chrono::milliseconds limit);

}  // namespace zqv::cli
