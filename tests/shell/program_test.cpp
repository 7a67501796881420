// The monitor program as a user starts it: its command line, the screenshot run and the orderly
// exit on a termination signal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/support/test_support.h"

namespace {

using test_support::RunUntil;

// Each test gets a fresh temporary folder, and the program's profile, temporary and runtime
// folders all point inside it. The tests therefore neither read nor change the user's own
// settings, and they can inspect every file the program writes.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the temporary folder could not be made, every path below would lead nowhere, so the test
    // stops here.
    ASSERT_TRUE(dir_.isValid());
    // "tmp" and "runtime" are made up front because TMPDIR and XDG_RUNTIME_DIR point at them
    // below. "config" is left absent so that tests can check whether the program created its
    // profile file.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("tmp"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("runtime"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets windows be created and drawn without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", Path("config"));  // the profile
    environment.insert("TMPDIR", Path("tmp"));
    environment.insert("XDG_RUNTIME_DIR", Path("runtime"));  // holds the default stream folder
    program_.setProcessEnvironment(environment);
    program_.setProgram(SARNIX_APP_PATH);
  }

  // A test that failed while the program was still running must not leave the process behind. Kill
  // is used rather than terminate, so an orderly exit that hangs cannot block the teardown.
  void TearDown() override {
    if (program_.state() != QProcess::NotRunning) {
      program_.kill();
      program_.waitForFinished();
    }
  }

  // Resolves a name inside the test's temporary folder. Every file the tests create or expect is
  // reached through here.
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Because XDG_CONFIG_HOME points at "config", the profile lies at
  // config/Sarnix-Monitor/Sarnix.conf in INI form. A missing key or a missing file reads as an
  // empty string.
  QString ProfileValue(const QString& key) const {
    return QSettings(Path("config/Sarnix-Monitor/Sarnix.conf"), QSettings::IniFormat).value(key).toString();
  }
  // Runs the program to its end; false if it did not end in time.
  bool Run(const QStringList& arguments) {
    // The arguments replace those of any earlier run, so one test can start the same process
    // object several times.
    program_.setArguments(arguments);
    program_.start();
    // A minute covers start-up, measuring and exit. If this returns false, the process is still
    // running, and TearDown kills it.
    return program_.waitForFinished(60000);
  }

  QTemporaryDir dir_;
  QProcess program_;
};

// The run draws the main window at exactly the size given by --size=1600x1000, so the saved
// picture must have those dimensions. The profile is read after the process has ended, so it shows
// what the program wrote on its way out.
TEST_F(ProgramTest, TheScreenshotRunSavesTheMainWindowAfterMeasuring) {
  ASSERT_TRUE(Run({"--simulate", "--screenshot", Path("window.png"), "--measure", "1", "--size=1600x1000"}));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  const QImage picture(Path("window.png"));
  EXPECT_EQ(picture.size(), QSize(1600, 1000));
  EXPECT_EQ(ProfileValue("Options/DeviceSerialNo"), "SX240001A") << "the exit ran in order";
  // With no StreamDirectory in the profile, the streams go under XDG_RUNTIME_DIR, here
  // runtime/sarnix-monitor/SX240001. That folder must remain, while the files in it must be gone.
  ASSERT_EQ(ProfileValue("Options/StreamDirectory"), "") << "recorded into the default folder";
  const QDir streams(Path("runtime/sarnix-monitor/SX240001"));
  ASSERT_TRUE(streams.exists());
  EXPECT_EQ(streams.entryList(QDir::Files), QStringList{}) << "the stream files went with the program";
}

TEST_F(ProgramTest, OpenedDialogsAreSavedBesideTheMainWindow) {
  // Both spellings, "--open NAME" and "--open=NAME", are used so that each form is covered.
  ASSERT_TRUE(Run({"--simulate", "--open", "oscilloscope-a", "--open=oscilloscope-b", "--screenshot",
                   Path("shot.png"), "--measure", "1"}));
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  EXPECT_FALSE(QImage(Path("shot.png")).isNull());
  // Each opened dialog is saved as its own picture, named from the screenshot's base name, the
  // dialog name and ".png": shot.png with oscilloscope-a gives shot.oscilloscope-a.png. A missing
  // file loads as a null image of width 0, which fails the 600 floor.
  for (const char* name : {"shot.oscilloscope-a.png", "shot.oscilloscope-b.png"}) {
    const QImage dialog(Path(name));
    EXPECT_GE(dialog.width(), 600) << name;
  }
  EXPECT_EQ(ProfileValue("Options/OnlineMessungDlgShowCmd_Talq"), "1") << "open at the end";
}

TEST_F(ProgramTest, AConfigurationPageIsSavedUnderItsName) {
  // The configuration dialog is asked for twice, once without a page and once with the page taliq.
  // Only one picture results, and the colon becomes a hyphen: "configuration:taliq" gives
  // shot.configuration-taliq.png.
  ASSERT_TRUE(Run({"--simulate", "--open", "configuration", "--open", "configuration:taliq", "--screenshot",
                   Path("shot.png")}));
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  EXPECT_GE(QImage(Path("shot.configuration-taliq.png")).width(), 600);
  EXPECT_FALSE(QFileInfo::exists(Path("shot.configuration.png"))) << "one picture per dialog, named after its page";
  EXPECT_EQ(ProfileValue("Options/ConfigDlgShowCmd"), "1") << "open at the end";
}

TEST_F(ProgramTest, TheRegisterPageOpensInMakerModeAndTheProgramEndsInOrder) {
  ASSERT_TRUE(Run({"--simulate", "--open", "configuration:register", "--screenshot", Path("shot.png")}));
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  EXPECT_GE(QImage(Path("shot.configuration-register.png")).width(), 600) << "the tab exists only in maker mode";
}

TEST_F(ProgramTest, ATerminationSignalEndsTheProgramInOrder) {
  // Without --screenshot the program keeps running, so it is started directly rather than through
  // Run, and it is ended by the signal.
  program_.setArguments({"--simulate", "--trace", Path("bus.txt")});
  program_.start();
  ASSERT_TRUE(program_.waitForStarted());
  // Bus traffic: the adapter is open.
  ASSERT_TRUE(RunUntil([&] { return QFileInfo(Path("bus.txt")).size() > 0; }));
  // On Unix, QProcess::terminate sends SIGTERM. The process must still exit normally with code 0,
  // and the profile must afterwards hold the serial number and the timer value.
  program_.terminate();
  ASSERT_TRUE(program_.waitForFinished(20000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_EQ(ProfileValue("Options/DeviceSerialNo"), "SX240001A");
  EXPECT_EQ(ProfileValue("Options/TimerMeasurement"), "100");
}

// Nothing in a screenshot run waits for a person: a start document that cannot be opened is
// reported on standard error and the run goes on with a new document.
TEST_F(ProgramTest, TheScreenshotRunReportsADocumentItCannotOpenAndGoesOn) {
  // Forty bytes of 'x' make a file that the program cannot open as a document.
  QFile damaged(Path("damaged.sarnix"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write(QByteArray(40, 'x'));
  damaged.close();
  // The document is passed as the last, positional argument, matching [DOCUMENT.sarnix] in the
  // usage line.
  ASSERT_TRUE(Run({"--simulate", "--screenshot", Path("window.png"), Path("damaged.sarnix")}));
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(program_.readAllStandardError().contains("SarnixApp: The document " + Path("damaged.sarnix").toUtf8() +
                                                       " could not be opened"));
  EXPECT_TRUE(QFileInfo::exists(Path("window.png")));
}

// A screenshot run that did not do what it was asked to says so in its exit status.
TEST_F(ProgramTest, TheScreenshotRunFailsWhenItsMeasuringOrItselfIsCutShort) {
  // The adapter goes away while the run measures.
  QFile scenario(Path("unplug.scenario"));
  ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
  // The scenario unplugs the adapter at 8 while the run is asked to measure for 10, so measuring
  // stops before the picture is taken and the run exits with 1.
  scenario.write("[adapter]\nunplug_at = 8\n");
  scenario.close();
  ASSERT_TRUE(Run({"--simulate=" + Path("unplug.scenario"), "--screenshot", Path("unplugged.png"), "--measure", "10"}));
  EXPECT_EQ(program_.exitCode(), 1);
  EXPECT_TRUE(program_.readAllStandardError().contains("SarnixApp: measuring stopped before the picture was taken"));

  // A signal ends the run before the picture.
  program_.setArguments({"--simulate", "--trace", Path("bus.txt"), "--screenshot", Path("never.png"), "--measure", "60"});
  program_.start();
  ASSERT_TRUE(RunUntil([&] { return QFileInfo(Path("bus.txt")).size() > 0; }));
  program_.terminate();
  ASSERT_TRUE(program_.waitForFinished(20000));
  EXPECT_EQ(program_.exitCode(), 1);
  EXPECT_TRUE(program_.readAllStandardError().contains("SarnixApp: interrupted by SIGTERM before the picture was taken"));
  EXPECT_FALSE(QFileInfo::exists(Path("never.png")));
}

// Asked from a terminal without a display, or by help2man while a package is built.
TEST_F(ProgramTest, HelpAndVersionAnswerWithoutADisplay) {
  // Removing the platform and display variables leaves the program no display to use, so exit code
  // 0 shows that --version and --help are answered before any window is made.
  QProcessEnvironment environment = program_.processEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(name);
  program_.setProcessEnvironment(environment);

  ASSERT_TRUE(Run({"--version"}));
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  // The version text is compared whole, blank lines included, so any change to its layout must be
  // mirrored here. SARNIX_VERSION is joined in by string-literal concatenation.
  EXPECT_EQ(QString::fromUtf8(program_.readAllStandardOutput()),
            "Sarnix Monitor\nVersion: " SARNIX_VERSION "\n\n"
            "DLL-Version Taliq: v1.23\nDLL-Version Morva Module: v1.21\n\n"
            "Copyright (c) 2026 The Sarnix Monitor developers\n");

  ASSERT_TRUE(Run({"--help"}));
  EXPECT_EQ(program_.exitCode(), 0) << program_.readAllStandardError().toStdString();
  const QString help = QString::fromUtf8(program_.readAllStandardOutput());
  EXPECT_TRUE(help.startsWith("Usage: SarnixApp [OPTIONS] [DOCUMENT.sarnix]\n")) << help.toStdString();
  // The option lines are matched with their two-space indent and the spaces after them, so the
  // column layout of the help is part of what is checked.
  for (const char* line : {"  --version  ", "  --open NAME  ", "oscilloscope-a, oscilloscope-b, export-a, export-b"}) {
    EXPECT_TRUE(help.contains(line)) << line;
  }
  EXPECT_FALSE(QFileInfo::exists(Path("config/Sarnix-Monitor/Sarnix.conf"))) << "answered before start-up";
}

TEST_F(ProgramTest, ArgumentsItCannotUseAreRefusedWithTheUsage) {
  // Refused cases: an unknown option, "--measure 3" on its own, a size without a height, a size of
  // 100x1000, a dialog name outside the list, and a scenario file that does not exist. Each must
  // exit with code 2 and a message starting "SarnixApp: ".
  for (const QStringList& arguments : {QStringList{"--frobnicate"}, QStringList{"--measure", "3"},
                                       QStringList{"--size", "1600"}, QStringList{"--size=100x1000"},
                                       QStringList{"--open", "oscilloscope-c"},
                                       QStringList{"--simulate=" + Path("missing.scenario")}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    ASSERT_TRUE(Run(arguments));
    EXPECT_EQ(program_.exitCode(), 2);
    EXPECT_TRUE(program_.readAllStandardError().contains("SarnixApp: "));
    EXPECT_FALSE(QFileInfo::exists(Path("config/Sarnix-Monitor/Sarnix.conf"))) << "refused before start-up";
  }
}

}  // namespace
