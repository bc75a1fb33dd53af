// tamarind-host: the reference host. It loads the plug-in by file name, resolves its exports
// by name and drives them in the order the report writer does, so that the plug-in can be
// used and checked without the real host.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "interruption.h"
#include "plugin_library.h"
#include "user_answers.h"

namespace {

void PrintUsage() {
  std::fprintf(stderr,
               "usage: tamarind-host [--library PATH] COMMAND\n"
               "commands:\n"
               "  info [LIBRARY]   initialise the plug-in, print its version and capabilities\n"
               "  sources [FILTER] list the ODBC data sources as the host offers them\n"
               "  logon DSN [--user U] [--database D] [--password P [--connect-only] | --prompt]\n"
               "                   log on, print the log-on record and connection facts, log off\n"
               "  tables DSN [--tables --views --system --synonyms --procedures]\n"
               "             [--name PATTERN] [--owner PATTERN] [--dialog] [--user U --password P]\n"
               "                   list the tables, views and procedures a report can use\n"
               "  fields DSN TABLE [--procedure] [--user U --password P]\n"
               "                   the fields and indexes of one table\n"
               "  sql REPORT       the report's query in the display layout (text-only mode)\n"
               "  run REPORT [--csv] [--limit N] [--yes]\n"
               "                   run the report's query and print its rows\n"
               "  lookup REPORT KEY... [--table NAME] [--key FIELD] [--csv]\n"
               "                   the records of one table that match each key value\n"
               "Report commands also take [--dsn DSN] [--user U] [--password P] (in place of\n"
               "the report's) and [--param NAME=VALUE]... (a stored procedure's parameter\n"
               "values, typed into the parameter dialog in the order given); --yes answers\n"
               "the record-count question with Yes. REPORT is a JSON report file (README.md).\n"
               "The library defaults to libtamarind_odbc.so next to this program.\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string library;
  int next = 1;
  while (next < argc && std::strncmp(argv[next], "--", 2) == 0) {
    if (std::strcmp(argv[next], "--library") == 0 && next + 1 < argc) {
      library = argv[next + 1];
      next += 2;
    } else if (std::strcmp(argv[next], "--help") == 0) {
      PrintUsage();
      return 0;
    } else {
      std::fprintf(stderr, "tamarind-host: unknown option %s\n", argv[next]);
      PrintUsage();
      return 2;
    }
  }
  if (next >= argc) {
    PrintUsage();
    return 2;
  }
  std::string command = argv[next++];
  tamarind::host::Arguments arguments(argv + next, argv + argc);
  if (command == "info") {
    if (arguments.size() > 1) {
      PrintUsage();
      return 2;
    }
    if (!arguments.empty() && library.empty()) library = arguments[0];
  }
  if (library.empty()) library = tamarind::host::DefaultPluginPath(argv[0]);

  // The answers to the plug-in's dialogs and question are in place before it is loaded, and
  // the script that carries them goes when the program ends (after the plug-in's use).
  tamarind::host::UserAnswers answers;
  bool reportCommand = command == "sql" || command == "run" || command == "lookup";
  if (reportCommand) {
    std::string error;
    if (!answers.Take(&arguments, command == "run", &error)) {
      std::fprintf(stderr, "tamarind-host: %s\n", error.c_str());
      return 2;
    }
    if (!answers.Install(command == "run", &error)) {
      std::fprintf(stderr, "tamarind-host: %s\n", error.c_str());
      return 1;
    }
    tamarind::host::CatchInterruptions(answers.scriptPath());
#if !defined(_WIN32)
    // A reader that goes away (`run ... | head`) ends the reading through a write error, so
    // that the plug-in's data is released and the script removed as on every other way out.
    signal(SIGPIPE, SIG_IGN);
#endif
  }

  tamarind::host::PluginLibrary plugin(library);
  if (!plugin.Loaded()) {
    std::fprintf(stderr, "tamarind-host: %s\n", plugin.Error().c_str());
    return 1;
  }
  if (command == "info") return tamarind::host::RunInfo(plugin);
  if (command == "sources") return tamarind::host::RunSources(plugin, arguments);
  if (command == "logon") return tamarind::host::RunLogOn(plugin, arguments);
  if (command == "tables") return tamarind::host::RunTables(plugin, arguments);
  if (command == "fields") return tamarind::host::RunFields(plugin, arguments);
  if (command == "sql") return tamarind::host::RunSql(plugin, arguments, answers);
  if (command == "run") return tamarind::host::RunReport(plugin, arguments, answers);
  if (command == "lookup") return tamarind::host::RunLookup(plugin, arguments, answers);
  std::fprintf(stderr, "tamarind-host: unknown command %s\n", command.c_str());
  PrintUsage();
  return 2;
}
