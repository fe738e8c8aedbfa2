#include "tools/zqv/attendant/attendant_settings.h"

#include <toml++/toml.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/zqv/attendant/call_log_store.h"
#include "tools/zqv/steps.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Wrong(const std::string& what) {
  throw std::invalid_argument(what);
}

void OnlyKeys(const toml::table& table, const std::set<std::string>& keys,
              const std::string& where) {
  for (const auto& [key, value] : table) {
    if (keys.count(std::string(key.str())) == 0) {
      Wrong(where + "unknown key '" + std::string(key.str()) + "'");
    }
  }
}

std::string Text(const toml::table& table, const char* key, const std::string& where) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return {};
  const auto value = node->value<std::string>();
  if (!value) Wrong(where + key + " must be a string");
  return *value;
}

std::string PathFrom(const fs::path& folder, const std::string& path) {
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (folder / path).string();
}

std::int32_t Count(const toml::table& table, const char* key, std::int32_t least, std::int32_t most,
                   std::int32_t fallback) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return fallback;
  const auto value = node->value<std::int64_t>();
  if (!value || *value < least || *value > most) {
    Wrong(std::string(key) + " must be a whole number from " + std::to_string(least) + " to " +
          std::to_string(most));
  }
  return static_cast<std::int32_t>(*value);
}

std::vector<std::string> Texts(const toml::table& table, const char* key,
                               const std::string& where) {
  std::vector<std::string> texts;
  const toml::node* node = table.get(key);
  if (node == nullptr) return texts;
  if (const auto single = node->value<std::string>()) return {*single};
  const toml::array* array = node->as_array();
  if (array == nullptr) Wrong(where + key + " must be a list of strings");
  for (const toml::node& item : *array) {
    const auto value = item.value<std::string>();
    if (!value) Wrong(where + key + " must be a list of strings");
    texts.push_back(*value);
  }
  return texts;
}

CallAction Action(const toml::table& table, const char* key, CallAction fallback) {
  const std::string name = Text(table, key, "actions.");
  if (name.empty()) return fallback;
  const auto action = ParseAction(name);
  if (!action) {
    Wrong("actions." + std::string(key) + ": '" + name +
          "' is none of ring, ignore, hangup, message, voicemail, gate");
  }
  return *action;
}

void AddPatterns(std::vector<CallerPattern>& to, const std::vector<std::string>& texts,
                 const std::string& list) {
  for (const std::string& text : texts) {
    try {
      to.emplace_back(text);
    } catch (const std::invalid_argument& e) {
      Wrong(list + ": " + e.what());
    }
  }
}

void ReadFile(const std::string& file, AttendantSettings& s) {
  toml::table root;
  try {
    root = toml::parse_file(file);
  } catch (const toml::parse_error& e) {
    std::ostringstream where;
    where << e.source().begin;
    Wrong(file + ":" + where.str() + ": " + std::string(e.description()));
  }
  const fs::path folder = fs::path(file).parent_path();
  try {
    OnlyKeys(
        root,
        {"greeting", "prompt", "refusal", "messages", "db", "rings", "max_seconds", "gate_seconds",
         "listen_seconds", "greylist", "allow", "block", "actions", "notify", "web"},
        "");
    s.machine.greeting = PathFrom(folder, Text(root, "greeting", ""));
    s.prompt = PathFrom(folder, Text(root, "prompt", ""));
    s.refusal = PathFrom(folder, Text(root, "refusal", ""));
    s.machine.messages = PathFrom(folder, Text(root, "messages", ""));
    s.db = Text(root, "db", "");
    if (!IsPostgresAddress(s.db)) s.db = PathFrom(folder, s.db);
    s.web = Text(root, "web", "");
    s.machine.rings = Count(root, "rings", 1, 100, s.machine.rings);
    s.machine.maxSeconds = Count(root, "max_seconds", 1, kMostRecordSeconds, s.machine.maxSeconds);
    s.gateSeconds = Count(root, "gate_seconds", 1, 600, s.gateSeconds);
    s.listenSeconds = Count(root, "listen_seconds", 0, 60, s.listenSeconds);
    if (const toml::node* node = root.get("greylist")) {
      const auto on = node->value<bool>();
      if (!on) Wrong("greylist must be true or false");
      s.rules.greylist = *on;
    }
    AddPatterns(s.rules.allow, Texts(root, "allow", ""), "allow");
    AddPatterns(s.rules.block, Texts(root, "block", ""), "block");
    if (const toml::node* node = root.get("actions")) {
      const toml::table* actions = node->as_table();
      if (actions == nullptr) Wrong("[actions] must be a table");
      OnlyKeys(*actions, {"allowed", "blocked", "withheld", "greylist", "default"}, "actions.");
      s.rules.allowed = Action(*actions, "allowed", s.rules.allowed);
      s.rules.blocked = Action(*actions, "blocked", s.rules.blocked);
      s.rules.withheld = Action(*actions, "withheld", s.rules.withheld);
      s.rules.unseen = Action(*actions, "greylist", s.rules.unseen);
      s.rules.otherwise = Action(*actions, "default", s.rules.otherwise);
    }
    if (const toml::node* node = root.get("notify")) {
      const toml::table* notify = node->as_table();
      if (notify == nullptr) Wrong("[notify] must be a table");
      OnlyKeys(*notify, {"hook", "webhook"}, "notify.");
      s.hook = Texts(*notify, "hook", "notify.");
      if (!s.hook.empty()) s.hook[0] = PathFrom(folder, s.hook[0]);
      s.webhook = Text(*notify, "webhook", "notify.");
    }
  } catch (const std::invalid_argument& e) {
    Wrong(file + ": " + e.what());
  }
}

}  // namespace

AttendantSettings LoadAttendantSettings(const AttendantOptions& options) {
  AttendantSettings s;
  if (options.config) ReadFile(*options.config, s);
  if (options.greeting) s.machine.greeting = *options.greeting;
  if (options.prompt) s.prompt = *options.prompt;
  if (options.refusal) s.refusal = *options.refusal;
  if (options.messages) s.machine.messages = *options.messages;
  if (options.db) s.db = *options.db;
  if (options.rings) s.machine.rings = *options.rings;
  if (options.maxSeconds) s.machine.maxSeconds = *options.maxSeconds;
  if (options.gateSeconds) s.gateSeconds = *options.gateSeconds;
  if (options.hook) s.hook = {*options.hook};
  if (options.webhook) s.webhook = *options.webhook;
  if (options.web) s.web = *options.web;
  AddPatterns(s.rules.allow, options.allow, "--allow");
  AddPatterns(s.rules.block, options.block, "--block");
  if (s.machine.messages.empty()) Wrong("attendant needs --messages DIR (or messages in the file)");
  const auto needs = [](CallAction a) {
    return a == CallAction::Voicemail || a == CallAction::Gate;
  };
  const ScreeningRules& r = s.rules;
  const bool greets = needs(r.allowed) || needs(r.blocked) || needs(r.withheld) ||
                      needs(r.unseen) || needs(r.otherwise);
  if (greets && s.machine.greeting.empty()) {
    Wrong("attendant needs --greeting FILE (or greeting in the file) for voicemail and gate");
  }
  const auto refuses = [](CallAction a) { return a == CallAction::Message; };
  if ((refuses(r.allowed) || refuses(r.blocked) || refuses(r.withheld) || refuses(r.unseen) ||
       refuses(r.otherwise)) &&
      s.refusal.empty()) {
    Wrong("the message action needs --refusal FILE (or refusal in the file)");
  }
  if (s.db.empty()) s.db = (fs::path(s.machine.messages) / "calls.db").string();
  return s;
}

}  // namespace zqv::cli
