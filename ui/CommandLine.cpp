/*
 * Turns the uploader's argument list into a CommandLine and supplies the help and version texts.
 * ParseCommandLine first drops Qt's own window options, then has QCommandLineParser read the rest.
 * It checks each value (port, address, empty-queue answer, report file) and the combinations of
 * options, then picks one run mode. Descriptor paths keep the exact bytes the shell passed in,
 * even when those bytes are not valid text.
 */
#include "ui/CommandLine.h"

#include <arpa/inet.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <system_error>

#include "ui/LocalText.h"

namespace ui {

namespace {

// Bundles the parser with its options so they are registered together. In compacted-short-option
// mode a word such as "-platform" would be read as -p, -l, -a and so on, all of them unknown,
// which is one reason Qt's own options are removed before parsing.
struct Parsed {
  QCommandLineParser Parser;
  QCommandLineOption Help{{"h", "help"}};
  QCommandLineOption Version{"version"};
  QCommandLineOption Check{"check"};
  QCommandLineOption NoWindow{"no-window"};
  // The empty middle argument is the description; "N" is the value name, so the parser expects a
  // value after --port.
  QCommandLineOption Port{"port", {}, "N"};
  QCommandLineOption Bind{"bind", {}, "ADDRESS"};
  QCommandLineOption WhenEmpty{"when-empty", {}, "ANSWER"};
  QCommandLineOption ExitWhenEmpty{"exit-when-empty"};
  QCommandLineOption Report{"report", {}, "FILE"};

  Parsed() {
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    Parser.addOptions(
        {Help, Version, Check, NoWindow, Port, Bind, WhenEmpty, ExitWhenEmpty, Report});
  }
};

// Accepts only a plain base-10 number from 0 to 65535: "0" passes and lets the system pick a port,
// while "-1", "65536" and "8x" fail. The trimmed() test also refuses " 80", whatever toInt makes
// of the spaces.
int PortValue(const QString& text) {
  bool number = false;
  const int port = text.toInt(&number, 10);
  if (!number || port < 0 || port > 65535 || text.trimmed() != text) {
    throw CommandLineError("invalid value '" + ToBytes(text) +
                           "' for --port: give a number from 0 to 65535");
  }
  return port;
}

std::string AddressValue(const QString& text) {
  const std::string address = ToBytes(text);
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    throw CommandLineError("invalid value '" + address +
                           "' for --bind: give a local IPv4 address such as 127.0.0.1");
  }
  return address;
}

// An empty optional from ParseEmptyQueueAnswer means the spelling was not recognised, and it
// becomes a usage error.
app::EmptyQueueAnswer AnswerValue(const QString& text) {
  if (const auto answer = app::ParseEmptyQueueAnswer(ToBytes(text))) {
    return *answer;
  }
  throw CommandLineError("invalid value '" + ToBytes(text) +
                         "' for --when-empty: give error, not-found or wait");
}

// Options that only a server uses, and those only the window-less server.
void CheckCombinations(const Parsed& parsed, const CommandLine& line) {
  // This runs after the option values have been checked, so a bad value is reported before a bad
  // combination. For example, "--check --port 80" names "port", the option's first name, in its
  // message.
  const bool noWindow = parsed.Parser.isSet(parsed.NoWindow);
  if (parsed.Parser.isSet(parsed.Check)) {
    for (const QCommandLineOption* option :
         {&parsed.NoWindow, &parsed.Port, &parsed.Bind, &parsed.WhenEmpty, &parsed.ExitWhenEmpty,
          &parsed.Report}) {
      if (parsed.Parser.isSet(*option)) {
        throw CommandLineError("option '--" + ToBytes(option->names().first()) +
                               "' cannot be used with '--check', which starts no server");
      }
    }
    // Positional arguments are the descriptors, so a bare "--check" has nothing to check.
    if (line.Descriptors.empty()) {
      throw CommandLineError("option '--check' needs at least one descriptor");
    }
  }
  // --exit-when-empty and --report are refused unless --no-window is also set.
  for (const QCommandLineOption* option : {&parsed.ExitWhenEmpty, &parsed.Report}) {
    if (!noWindow && parsed.Parser.isSet(*option)) {
      throw CommandLineError("option '--" + ToBytes(option->names().first()) +
                             "' needs '--no-window'");
    }
  }
}

// The options Qt's application object takes for itself (it removes them
// from the arguments it is given): with a value, or alone.
constexpr const char* kQtValueOptions[] = {"-platform",        "-platformpluginpath",
                                           "-platformtheme",   "-plugin",
                                           "-qwindowgeometry", "-qwindowicon",
                                           "-qwindowtitle",    "-style",
                                           "-stylesheet",      "-session",
                                           "-display",         "-geometry"};
constexpr const char* kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// An exact match of a value option such as "-style" sets takesValue, so the caller also skips the
// next argument. "-style=fusion" carries its value in the same word, so takesValue stays false.
// Flags only count on an exact match, and double-dash spellings such as "--style" are left for the
// parser.
bool IsQtOption(const std::string& argument, bool& takesValue) {
  takesValue = false;
  for (const char* option : kQtValueOptions) {
    if (argument == option) {
      takesValue = true;
      return true;
    }
    // rfind with position 0 tests only whether the argument starts with "option=".
    if (argument.rfind(std::string(option) + "=", 0) == 0) {
      return true;
    }
  }
  return std::find(std::begin(kQtFlags), std::end(kQtFlags), argument) != std::end(kQtFlags);
}

// The arguments without Qt's own options (until "--"), which the window's
// application object reads from the command line as it always did.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // "--" and everything after it are copied unchanged, so a descriptor named "-style" after "--"
    // stays positional and the parser still sees the "--" separator.
    if (arguments[i] == "--") {
      kept.insert(kept.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    bool takesValue = false;
    if (IsQtOption(arguments[i], takesValue)) {
      // Skips the option's value as well. If a value option is the last argument, i goes past the
      // end and the loop simply ends.
      i += takesValue ? 1 : 0;
      continue;
    }
    kept.push_back(arguments[i]);
  }
  return kept;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Parsed parsed;
  // The parser treats the first element as the program name, so a fixed name goes first and every
  // real argument follows it.
  QStringList texts{QStringLiteral("Uploader")};
  // The descriptors keep the shell's bytes, which need not be valid text.
  std::map<QString, std::string> bytesOf;
  for (const std::string& argument : WithoutQtOptions(arguments)) {
    texts << FromBytes(argument);
    // emplace keeps the first entry. If two different byte strings decode to the same text, both
    // descriptors get the first one's bytes.
    bytesOf.emplace(texts.back(), argument);
  }
  // Fails on unknown options or a value option given without its value. The parser's own message
  // is passed on.
  if (!parsed.Parser.parse(texts)) {
    throw CommandLineError(ToBytes(parsed.Parser.errorText()));
  }
  CommandLine line;
  for (const QString& positional : parsed.Parser.positionalArguments()) {
    const auto bytes = bytesOf.find(positional);
    // ToBytes is only a fallback for a positional argument that is not in the map.
    line.Descriptors.push_back(bytes != bytesOf.end() ? bytes->second : ToBytes(positional));
  }
  if (parsed.Parser.isSet(parsed.Port)) {
    line.Port = PortValue(parsed.Parser.value(parsed.Port));
  }
  if (parsed.Parser.isSet(parsed.Bind)) {
    line.BindAddress = AddressValue(parsed.Parser.value(parsed.Bind));
  }
  if (parsed.Parser.isSet(parsed.WhenEmpty)) {
    line.WhenEmpty = AnswerValue(parsed.Parser.value(parsed.WhenEmpty));
  }
  line.ExitWhenEmpty = parsed.Parser.isSet(parsed.ExitWhenEmpty);
  if (parsed.Parser.isSet(parsed.Report)) {
    line.ReportPath = ToBytes(parsed.Parser.value(parsed.Report));
    // "--report=" sets the option with an empty value, and that is refused here.
    if (line.ReportPath.empty()) {
      throw CommandLineError("option '--report' needs a file name");
    }
  }
  // Combinations are checked before the mode is chosen, so even "--help --check" without a
  // descriptor is an error.
  CheckCombinations(parsed, line);
  // Help wins over version, version over check, and check over no-window. With none of them set,
  // the mode keeps CommandLine's default.
  if (parsed.Parser.isSet(parsed.Help)) {
    line.Mode = RunMode::Help;
  } else if (parsed.Parser.isSet(parsed.Version)) {
    line.Mode = RunMode::Version;
  } else if (parsed.Parser.isSet(parsed.Check)) {
    line.Mode = RunMode::Check;
  } else if (parsed.Parser.isSet(parsed.NoWindow)) {
    line.Mode = RunMode::NoWindow;
  }
  return line;
}

// If absolute() fails, the path is returned as given. Otherwise "." and ".." parts are removed:
// with the working directory "/work", "a/../b.jad" becomes "/work/b.jad".
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

std::string VersionText(const std::string& programName) {
  // The string literals next to each other join at compile time, so UPLOADER_VERSION must expand
  // to a string literal.
  return programName + " (Java Uploader) " UPLOADER_VERSION "\n";
}

// The program name appears twice in the text, once in the usage line and once in the closing
// example command.
std::string HelpText(const std::string& programName) {
  return "Usage: " + programName + R"help( [OPTION]... [DESCRIPTOR.jad]...
Install Java ME MIDlet suites on a handset over the air.

The uploader serves the queued suites over its own HTTP server to a handset
(or an emulator) that asks for /test/getNextApp.jad and then for the archive
the descriptor names; each suite leaves the queue once its archive has gone.
Each DESCRIPTOR.jad needs its archive beside it (Game.jad and Game.jar); the
descriptors named are queued in order at start, as if added with Add.

Without --no-window or --check the window opens. When a window of this user
already serves the same port, the descriptors named are handed to it (it
queues them and comes to the front) and this program exits at once.

Options:
  --no-window         run without a window: each log line goes to standard
                      output ("<time> - <message>"), errors to standard
                      error, and "Listening on ADDRESS:PORT" to standard
                      error once the server listens
  --port N            listen on TCP port N (default 888; 0 picks a free port)
  --bind ADDRESS      listen on this local IPv4 address only (default: all)
  --when-empty=ANSWER what a request gets while no suite is queued:
                        error      500 "List index out of bounds (0)" (default)
                        not-found  404, which ends an emulator's test loop
                        wait       503 with "Retry-After: 10", which makes an
                                   emulator ask again later
  --exit-when-empty   with --no-window: exit once the queue is empty and no
                      archive is being sent (a suite whose send broke off is
                      queued again and still counts)
  --report FILE       with --no-window: at exit, write a JSON report of every
                      suite queued and every transfer of its descriptor and
                      archive to FILE
  --check             check each DESCRIPTOR.jad the way a handset would and
                      print one line per suite; no server is started
  -h, --help          show this help and exit
      --version       show the version and exit

--help, --version, --check and --no-window need no display, nor does a start
that hands its descriptors to a running window. Qt's own options
(-platform, -style, ...) still reach the window.
SIGINT and SIGTERM end the program cleanly: the server stops, archives being
sent are cancelled (their suites count as queued again), the report is
written.

Exit status:
  0  success; with --check: every suite should be accepted
  1  a usage error, a file that cannot be read, a report that cannot be
     written, or a port that cannot be listened on
  2  with --check: at least one suite would be rejected

Example, an emulator's automatic test mode:
  )help" +
         programName +
         R"help( --no-window --port 8888 --when-empty=not-found --exit-when-empty *.jad &
  emulator -Xautotest:http://localhost:8888/test/getNextApp.jad
)help";
}

}  // namespace ui
