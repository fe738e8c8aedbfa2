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

// The keys that say how calls are taken, at the top or in a [[line]]. A line's allow or block
// list replaces the shared one; its actions lay over the shared ones.
void ReadCallKeys(const toml::table& t, const fs::path& folder, AttendantSettings& s, bool line) {
  const auto path = [&](const char* key, std::string& to) {
    if (t.contains(key)) to = PathFrom(folder, Text(t, key, ""));
  };
  path("greeting", s.machine.greeting);
  path("prompt", s.prompt);
  path("refusal", s.refusal);
  path("messages", s.machine.messages);
  s.machine.rings = Count(t, "rings", 1, 100, s.machine.rings);
  s.machine.maxSeconds = Count(t, "max_seconds", 1, kMostRecordSeconds, s.machine.maxSeconds);
  s.gateSeconds = Count(t, "gate_seconds", 1, 600, s.gateSeconds);
  s.listenSeconds = Count(t, "listen_seconds", 0, 60, s.listenSeconds);
  if (const toml::node* node = t.get("greylist")) {
    const auto on = node->value<bool>();
    if (!on) Wrong("greylist must be true or false");
    s.rules.greylist = *on;
  }
  if (line && t.contains("allow")) s.rules.allow.clear();
  if (line && t.contains("block")) s.rules.block.clear();
  AddPatterns(s.rules.allow, Texts(t, "allow", ""), "allow");
  AddPatterns(s.rules.block, Texts(t, "block", ""), "block");
  if (const toml::node* node = t.get("actions")) {
    const toml::table* actions = node->as_table();
    if (actions == nullptr) Wrong("[actions] must be a table");
    OnlyKeys(*actions, {"allowed", "blocked", "withheld", "greylist", "default"}, "actions.");
    s.rules.allowed = Action(*actions, "allowed", s.rules.allowed);
    s.rules.blocked = Action(*actions, "blocked", s.rules.blocked);
    s.rules.withheld = Action(*actions, "withheld", s.rules.withheld);
    s.rules.unseen = Action(*actions, "greylist", s.rules.unseen);
    s.rules.otherwise = Action(*actions, "default", s.rules.otherwise);
  }
}

const std::set<std::string> kCallKeys = {
    "greeting",     "prompt",         "refusal",  "messages", "rings", "max_seconds",
    "gate_seconds", "listen_seconds", "greylist", "allow",    "block", "actions"};

std::set<std::string> With(std::set<std::string> keys, std::initializer_list<const char*> more) {
  for (const char* key : more) keys.insert(key);
  return keys;
}

toml::table Parse(const std::string& file) {
  try {
    return toml::parse_file(file);
  } catch (const toml::parse_error& e) {
    std::ostringstream where;
    where << e.source().begin;
    Wrong(file + ":" + where.str() + ": " + std::string(e.description()));
  }
}

void ReadTop(const toml::table& root, const fs::path& folder, AttendantSettings& s) {
  OnlyKeys(root, With(kCallKeys, {"db", "web", "notify", "line"}), "");
  ReadCallKeys(root, folder, s, false);
  s.db = Text(root, "db", "");
  if (!IsPostgresAddress(s.db)) s.db = PathFrom(folder, s.db);
  s.web = Text(root, "web", "");
  if (const toml::node* node = root.get("notify")) {
    const toml::table* notify = node->as_table();
    if (notify == nullptr) Wrong("[notify] must be a table");
    OnlyKeys(*notify, {"hook", "webhook"}, "notify.");
    s.hook = Texts(*notify, "hook", "notify.");
    if (!s.hook.empty()) s.hook[0] = PathFrom(folder, s.hook[0]);
    s.webhook = Text(*notify, "webhook", "notify.");
  }
}

// Each [[line]] as the shared settings with its own keys over them.
std::vector<AttendantLine> ReadLines(const toml::table& root, const fs::path& folder,
                                     const AttendantSettings& shared) {
  std::vector<AttendantLine> lines;
  const toml::node* node = root.get("line");
  if (node == nullptr) return lines;
  const toml::array* array = node->as_array();
  if (array == nullptr) Wrong("line must be [[line]] tables");
  std::set<std::int32_t> ports;
  std::set<std::string> names;
  for (const toml::node& item : *array) {
    const std::string where = "line " + std::to_string(lines.size() + 1) + ": ";
    const toml::table* t = item.as_table();
    if (t == nullptr) Wrong("line must be [[line]] tables");
    try {
      OnlyKeys(*t, With(kCallKeys, {"port", "name"}), "");
      if (!t->contains("port")) Wrong("port is missing");
      AttendantLine line;
      line.port = Count(*t, "port", 1, 255, 1);
      line.name = Text(*t, "name", "");
      if (line.name.empty()) line.name = "COM" + std::to_string(line.port);
      if (!ports.insert(line.port).second) Wrong("port " + std::to_string(line.port) + " twice");
      if (!names.insert(line.name).second) Wrong("name '" + line.name + "' twice");
      line.settings = shared;
      ReadCallKeys(*t, folder, line.settings, true);
      lines.push_back(std::move(line));
    } catch (const std::invalid_argument& e) {
      Wrong(where + e.what());
    }
  }
  return lines;
}

// What every line needs to take calls by its actions.
void CheckCallSettings(const AttendantSettings& s, const std::string& where) {
  if (s.machine.messages.empty()) {
    Wrong(where + "attendant needs --messages DIR (or messages in the file)");
  }
  const ScreeningRules& r = s.rules;
  const auto any = [&r](CallAction a) {
    return r.allowed == a || r.blocked == a || r.withheld == a || r.unseen == a || r.otherwise == a;
  };
  if ((any(CallAction::Voicemail) || any(CallAction::Gate)) && s.machine.greeting.empty()) {
    Wrong(where +
          "attendant needs --greeting FILE (or greeting in the file) for voicemail and gate");
  }
  if (any(CallAction::Message) && s.refusal.empty()) {
    Wrong(where + "the message action needs --refusal FILE (or refusal in the file)");
  }
}

}  // namespace

AttendantSettings LoadAttendantSettings(const AttendantOptions& options) {
  AttendantSettings s;
  toml::table root;
  fs::path folder;
  if (options.config) {
    root = Parse(*options.config);
    folder = fs::path(*options.config).parent_path();
    try {
      ReadTop(root, folder, s);
    } catch (const std::invalid_argument& e) {
      Wrong(*options.config + ": " + e.what());
    }
  }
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
  if (options.config) {
    try {
      s.lines = ReadLines(root, folder, s);
    } catch (const std::invalid_argument& e) {
      Wrong(*options.config + ": " + e.what());
    }
  }
  if (s.lines.empty()) CheckCallSettings(s, "");
  for (const AttendantLine& line : s.lines) CheckCallSettings(line.settings, line.name + ": ");
  if (s.db.empty()) {
    const AttendantSettings& first = s.lines.empty() ? s : s.lines[0].settings;
    s.db = (fs::path(first.machine.messages) / "calls.db").string();
  }
  return s;
}

}  // namespace zqv::cli
