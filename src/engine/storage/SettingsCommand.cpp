// SettingsCommand: argument checks, value parsing and the line format of list.
#include "engine/storage/SettingsCommand.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "engine/storage/StoredSettings.h"

namespace engine {
namespace {

using Type = StoredSettings::Type;

constexpr const char* kUsage =
    "usage: muster settings list\n"
    "       muster settings get KEY\n"
    "       muster settings set KEY int|float|string VALUE\n"
    "       muster settings delete KEY\n";

// Returns the exit code, so a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
    err << "muster settings: " << problem << "\n" << kUsage;
    return kSettingsExitUsage;
}

// The one table of type words: list prints them and ParseType compares against them, so what list
// shows is what set accepts.
const char* TypeName(Type type) {
    switch (type) {
        case Type::Int:
            return "int";
        case Type::Float:
            return "float";
        case Type::String:
            return "string";
    }
    return "?";
}

std::optional<Type> ParseType(const std::string& text) {
    // The match is exact and case-sensitive: "Int" is refused.
    for (Type type : {Type::Int, Type::Float, Type::String})
        if (text == TypeName(type)) return type;
    return std::nullopt;
}

// Nine significant digits are enough for every float to read back bit for bit.
std::string FormatFloat(float value) {
    char buffer[32];
    // 0.1f is printed as 0.100000001. The longest results, such as -1.17549435e-38, fit the buffer
    // with room to spare.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// Gives the value without escaping: get prints it raw, and list passes it through Escape.
std::string FormatValue(const StoredSettings::Entry& entry) {
    switch (entry.type) {
        case Type::Int:
            return std::to_string(entry.intValue);
        case Type::Float:
            return FormatFloat(entry.floatValue);
        case Type::String:
            return entry.stringValue;
    }
    return {};
}

std::string Escape(const std::string& text, bool escapeSpace) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            // The backslash itself is doubled so a reader can tell a real newline, written \n,
            // from a backslash followed by an n, written \\n.
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case ' ':
                // Keys need this because list separates its fields with spaces. The value is the
                // last field, so its spaces can stay.
                escaped += escapeSpace ? "\\x20" : " ";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The whole text must be the number: "12x", " 12" and "" are refused.
template <typename T>
std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and accepts no leading plus, so "+5" is refused. A number out
    // of range sets ec: 2147483648 is refused for a 32-bit int.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// The entry `set` would store, or nothing when the text is not a value of the type.
std::optional<StoredSettings::Entry> ParseEntry(const std::string& key, Type type, const std::string& text) {
    StoredSettings::Entry entry;
    entry.key = key;
    entry.type = type;
    switch (type) {
        case Type::Int: {
            auto value = ParseNumber<int>(text);
            if (!value) return std::nullopt;
            entry.intValue = *value;
            break;
        }
        case Type::Float: {
            auto value = ParseNumber<float>(text);
            // from_chars reads "nan" as a valid float, so it has to be turned away separately.
            if (!value || std::isnan(*value)) return std::nullopt;
            entry.floatValue = *value;
            break;
        }
        case Type::String:
            // Any text is a valid string, the empty one included.
            entry.stringValue = text;
            break;
    }
    return entry;
}

// Changes the open store without saving; WithStore saves once the action has returned
// kSettingsExitOk.
void Store(const StoredSettings::Entry& entry) {
    switch (entry.type) {
        case Type::Int:
            StoredSettings::SetInt(entry.key, entry.intValue);
            break;
        case Type::Float:
            StoredSettings::SetFloat(entry.key, entry.floatValue);
            break;
        case Type::String:
            StoredSettings::SetString(entry.key, entry.stringValue);
            break;
    }
}

// Opens, runs, saves when asked to, and always closes.
template <typename Action>
int WithStore(const std::filesystem::path& file, bool save, std::ostream& err, Action action) {
    // A damaged file is the game's to move aside (and tell the player about); the command leaves it be.
    if (!StoredSettings::Open(file, false)) {
        // Close also follows a failed Open, so the process-wide store is closed on this way out
        // too.
        StoredSettings::Close();
        err << "muster settings: cannot use the settings database " << file << "\n";
        return kSettingsExitDatabase;
    }
    int code = action();
    // A save happens only after a successful action. Deleting an unknown key returns
    // kSettingsExitAbsent and so writes nothing, and the action's own code reaches the caller.
    if (save && code == kSettingsExitOk && !StoredSettings::Save()) {
        err << "muster settings: saving " << file << " failed\n";
        code = kSettingsExitDatabase;
    }
    StoredSettings::Close();
    return code;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                       std::ostream& out, std::ostream& err) {
    if (args.empty()) return Usage(err, "missing verb");
    const std::string& verb = args[0];
    const std::filesystem::path file = SettingsDatabaseIn(dataDir);
    std::error_code ignored;
    // The error_code overload does not throw; when the check itself fails, the file counts as
    // absent.
    const bool exists = std::filesystem::exists(file, ignored);

    // Handled before the verbs that use the store, so help works without a database. Further words
    // after it are ignored.
    if (verb == "help" || verb == "--help" || verb == "-h") {
        out << kUsage;
        return kSettingsExitOk;
    }
    if (verb == "list") {
        if (args.size() != 1) return Usage(err, "list takes no arguments");
        // No database means no settings, so an empty list is a success here, whereas get and
        // delete report the key as absent.
        if (!exists) return kSettingsExitOk;
        return WithStore(file, false, err, [&] {
            for (const StoredSettings::Entry& entry : StoredSettings::List()) {
                // A key "my key" holding the int 3 comes out as: my\x20key int 3
                out << Escape(entry.key, true) << ' ' << TypeName(entry.type) << ' '
                    << Escape(FormatValue(entry), false) << '\n';
            }
            return kSettingsExitOk;
        });
    }
    if (verb == "get") {
        if (args.size() != 2) return Usage(err, "get takes one KEY");
        if (!exists) return kSettingsExitAbsent;
        return WithStore(file, false, err, [&] {
            auto entry = StoredSettings::Find(args[1]);
            if (!entry) return kSettingsExitAbsent;
            // Not escaped, so a string with newlines spans several lines here, unlike in list.
            out << FormatValue(*entry) << '\n';
            return kSettingsExitOk;
        });
    }
    if (verb == "set") {
        // The count includes the verb: set, KEY, type, VALUE. A value with spaces must therefore
        // arrive as one quoted argument.
        if (args.size() != 4) return Usage(err, "set takes KEY, a type and VALUE");
        auto type = ParseType(args[2]);
        if (!type) return Usage(err, "unknown type \"" + args[2] + "\"");
        // Parsed before opening, so a refused value never touches the file.
        auto entry = ParseEntry(args[1], *type, args[3]);
        if (!entry) return Usage(err, "\"" + args[3] + "\" is not a valid " + args[2]);
        // Unlike list, get and delete, this goes on when the file does not exist yet, since set
        // may be storing the first key.
        return WithStore(file, true, err, [&] {
            Store(*entry);
            return kSettingsExitOk;
        });
    }
    if (verb == "delete") {
        if (args.size() != 2) return Usage(err, "delete takes one KEY");
        if (!exists) return kSettingsExitAbsent;
        return WithStore(file, true, err, [&] {
            // Looked up first so that a missing key gives exit code 1, which also keeps WithStore
            // from saving.
            if (!StoredSettings::HasKey(args[1])) return kSettingsExitAbsent;
            StoredSettings::DeleteKey(args[1]);
            return kSettingsExitOk;
        });
    }
    return Usage(err, "unknown verb \"" + verb + "\"");
}

}  // namespace engine
