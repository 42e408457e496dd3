// coffrane-cli run as a program: its listing, its refusals and its exit codes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/archive_builder.h"

using coffrane::test::ArchiveBuilder;

namespace {

struct CliRun {
  int code;
  QByteArray out, err;
};

CliRun Cli(const QStringList& args) {
  QProcess p;
  p.start(QCoreApplication::applicationDirPath() + "/coffrane-cli", args);
  EXPECT_TRUE(p.waitForFinished(30000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

// Every program and tool answers --help with its usage on stdout and exit status 0,
// wherever it stands among the arguments of a command, and writes nothing: no archive
// named "--help" is opened, no output folder of that name is made.
TEST(Cli, EveryProgramAndToolAnswersHelpAndWritesNothing) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString bin = QCoreApplication::applicationDirPath() + "/";
  std::vector<std::pair<QString, QStringList>> runs = {
      {"coffrane-cli", {"--help"}},       {"pictorn-cli", {"--help"}},
      {"pictorn-cli", {"import", "--help"}}, {"pictorn-cli", {"export", "x.txd", "--help"}},
      {"make-coffrane-sample", {"--help"}}, {"make-pictorn-sample", {"--help"}},
      {"make-artwork", {"--help"}},       {"coffrane", {"--help"}},
      {"pictorn", {"--help"}},
  };
  for (const char* command : {"list", "find", "add", "extract", "replace", "delete", "rename", "rebuild"}) {
    runs.push_back({"coffrane-cli", {command, "--help"}});
    runs.push_back({"coffrane-cli", {command, "a.img", "--help"}});
  }
  for (const auto& [program, args] : runs) {
    SCOPED_TRACE((program + " " + args.join(' ')).toStdString());
    QProcess p;
    p.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(bin + program, args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("usage: "));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
}

TEST(Cli, ListsEveryEntryInEitherOrder) {
  ArchiveBuilder b;
  b.Add("generic.txd", 5).Add("B.TXD", 1).Record(1100000, 1, "far.dff").Record(3000000, 2, "a?b/c%d");
  b.Record(0, 0, std::string("tab\there\nnl\\", 12));
  const QString img = QString::fromStdString(b.Write());
  const CliRun dir = Cli({"list", img});
  EXPECT_EQ(dir.code, 0) << dir.err.toStdString();
  EXPECT_EQ(dir.out.toStdString(),
            "0\tgeneric.txd\t00000000\t10\n"
            "1\tB.TXD\t00002800\t2\n"
            "2\tfar.dff\t86470000\t2\n"
            "3\ta?b/c%d\t16E360000\t4\n"
            "4\ttab\\x09here\\x0Anl\\x5C\t00000000\t0\n");
  const CliRun byName = Cli({"list", img, "--by-name"});
  EXPECT_EQ(byName.code, 0);
  EXPECT_EQ(byName.out.toStdString(),
            "3\ta?b/c%d\t16E360000\t4\n"
            "1\tB.TXD\t00002800\t2\n"
            "2\tfar.dff\t86470000\t2\n"
            "0\tgeneric.txd\t00000000\t10\n"
            "4\ttab\\x09here\\x0Anl\\x5C\t00000000\t0\n");
  EXPECT_EQ(Cli({"list", "--by-name", img}).out, byName.out);
}

TEST(Cli, RefusalsAndUsage) {
  ArchiveBuilder b;
  const std::string lonely = b.Write("lonely.img", false);
  const CliRun missing = Cli({"list", QString::fromStdString(lonely)});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.out.isEmpty());
  EXPECT_EQ(missing.err.toStdString(), "Unable to find DIR file!\n\n[" + b.Path("lonely.dir") + "]\n");

  const CliRun empty = Cli({"list", QString::fromStdString(b.Write("empty.img"))});
  EXPECT_EQ(empty.code, 0);
  EXPECT_TRUE(empty.out.isEmpty());

  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.contains("coffrane-cli list ARCHIVE.img [--by-name]"));
  struct Usage {
    QStringList args;
    int code;
  } usages[] = {{{}, 2}, {{"list"}, 2}, {{"list", "a.img", "b.img"}, 2}, {{"list", "a.img", "--bogus"}, 2},
                {{"frobnicate"}, 2}};
  for (const Usage& u : usages) EXPECT_EQ(Cli(u.args).code, u.code) << u.args.join(' ').toStdString();
}

}  // namespace
