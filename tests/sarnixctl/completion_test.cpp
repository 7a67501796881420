// The bash completion of sarnixctl against the program itself: it reads the commands, options
// and their values from the program's help, so these cases also catch a help text it can no
// longer read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// "--name=VALUE" reaches a completion function as the words "--name", "=" and "VALUE".
QStringList CompletionWords(const QString& line) {
  QString spaced;
  for (qsizetype index = 0; index < line.size(); ++index) {
    spaced += line[index] == '=' ? (index + 1 == line.size() ? QStringLiteral(" =") : QStringLiteral(" = "))
                                 : QString(line[index]);
  }
  QStringList words = spaced.split(' ', Qt::SkipEmptyParts);
  if (spaced.endsWith(' ')) words.append(QString());
  words[0] = QStringLiteral(SARNIXCTL_PROGRAM);
  return words;
}

QString Quoted(QString word) { return "'" + word.replace("'", "'\\''") + "'"; }

// What the completion offers for `line` with the cursor at its end, sorted.
QStringList Complete(const QString& line, const QString& folder) {
  const QStringList words = CompletionWords(line);
  QStringList quoted;
  for (const QString& word : words) quoted.append(Quoted(word));
  const QString script = QStringLiteral("source %1\nCOMP_WORDS=(%2)\nCOMP_CWORD=%3\n_sarnixctl\n"
                                        "[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                             .arg(Quoted(QStringLiteral(SARNIXCTL_COMPLETION)), quoted.join(' '))
                             .arg(words.size() - 1);
  QProcess bash;
  bash.setWorkingDirectory(folder);
  bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
  if (!bash.waitForFinished(30000) || bash.exitCode() != 0) {
    ADD_FAILURE() << line.toStdString() << ": " << bash.readAllStandardError().toStdString();
    return {};
  }
  QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  offered.sort();
  return offered;
}

TEST(CompletionTest, OffersWhatTheProgramTakesAtEachPlace) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile document(QDir(folder.path()).filePath("setup.sarnix"));
  ASSERT_TRUE(document.open(QIODevice::WriteOnly));
  document.close();

  const QStringList channels{"0", "1", "A", "B"};
  const QStringList commands{"capture", "check", "cmd", "config", "doc", "eeprom", "info", "list", "read", "record", "write"};
  struct Case {
    QString line;
    QStringList offered;
  };
  const Case cases[] = {
      {"sarnixctl ", commands},
      {"sarnixctl con", {"config"}},
      {"sarnixctl config ", {"read", "write"}},
      {"sarnixctl eeprom p", {"program"}},
      {"sarnixctl --js", {"--json"}},
      // An optional value is only ever attached, so the next word is the command.
      {"sarnixctl --simulate ", commands},
      {"sarnixctl --adapter ", {}},
      {"sarnixctl --adapter SX240001 --json r", {"read", "record"}},
      {"sarnixctl read ", channels},
      {"sarnixctl --simulate read A 0x08 --width ", {"16", "32", "8"}},
      {"sarnixctl read A C", {"CADC", "CFG1", "CFG2", "CMD", "CNT", "CNTRLG", "CNTRLO"}},
      {"sarnixctl write B EEP", {"EEPADR", "EEPDAT", "EEPOPC", "EEPROM", "EEPSTAT"}},
      {"sarnixctl write B EEPDAT ", {}},
      {"sarnixctl cmd B ", {"CLRZ", "RCFG", "RESCNT", "RESCTL", "SETHWA"}},
      {"sarnixctl cmd B CLRZ ", {}},
      {"sarnixctl list ", {}},
      {"sarnixctl record --f", {"--force", "--format"}},
      {"sarnixctl record --channel ", channels},
      {"sarnixctl record --channel=", channels},
      {"sarnixctl record --type=r", {"raw"}},
      {"sarnixctl doc show ", {"setup.sarnix"}},
      {"sarnixctl --simulate=s", {"setup.sarnix"}},
      {"sarnixctl --trace ", {"setup.sarnix"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Complete(c.line, folder.path()), c.offered) << c.line.toStdString();
  }
}

}  // namespace
