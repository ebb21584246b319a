// The SMTP settings dialog and the preview's e-mail, which sends the report with those settings
// to the loopback SMTP server of the mail tests.
#include "console/tests/console_fixture.h"

#include <QAction>
#include <QFile>
#include <fstream>

#include "console/report_mailer.h"
#include "console/smtp_config_dialog.h"
#include "mail/tests/test_support.h"
#include "reporting/ui/preview_window.h"
#include "store/smtp_secret.h"

namespace orv::console::testing {
namespace {

// The sender is a full address, so the engine accepts it as the user name.
constexpr char kSender[] = "sender@example.test";
constexpr char kPassword[] = "s3cret-Pa55";

// What the user types into the SMTP dialog before pressing a button.
struct SmtpTyping {
  // A null QString leaves that field as the dialog filled it. Any other text, even an empty one,
  // replaces the field's contents.
  QString host, port, user, password;
  bool pressOk = true;
};

// Builds the handler the fixture runs for the next non-login dialog. It types into the SMTP dialog
// with QTest key events and then clicks OK or Cancel. When shownHost is given, the host shown
// before typing is appended to it. Any other dialog is rejected untouched.
std::function<int(QDialog&)> TypeSmtp(SmtpTyping t, QStringList* shownHost = nullptr) {
  return [t, shownHost](QDialog& d) {
    auto* dialog = dynamic_cast<TSMTPConfigfrm*>(&d);
    if (!dialog) return int(QDialog::Rejected);
    if (shownHost) *shownHost << dialog->editHost()->text();
    // Select all plus Delete clears the field; keyClicks then types the text character by
    // character, as a user would.
    auto retype = [](QLineEdit* edit, const QString& text) {
      if (text.isNull()) return;
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, text);
    };
    retype(dialog->editHost(), t.host);
    retype(dialog->editPort(), t.port);
    retype(dialog->editUser(), t.user);
    retype(dialog->editPassword(), t.password);
    QTest::mouseClick(t.pressOk ? dialog->btnOK() : dialog->btnCancel(), Qt::LeftButton);
    // The fixture returns the dialog's result after the click, either Accepted or Rejected.
    return d.result();
  };
}

TEST(SmtpSettings, OkPostsTheFirstRowAndCancelCancelsTheEdit) {
  Console c(/*withChain=*/false);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  c.prompts.errors.clear();  // the empty folder has no headquarters tables
  QStringList shown;
  struct Step {
    const char* name;
    SmtpTyping typing;
    QString host;  // SMTPHOST of the one row afterwards; empty: no row
    int port;
  };
  // The steps run in order against one table. The cancel on the empty table stores nothing, the
  // first OK adds the row, and the later steps edit that one row. The later steps leave user and
  // password null, so the stored values are kept.
  const std::vector<Step> steps = {
      {"cancel on an empty table", {"mail.example.test", "587", kSender, kPassword, false}, "", 0},
      {"OK on an empty table starts the row", {"mail.example.test", "587", kSender, kPassword, true},
       "mail.example.test", 587},
      {"cancel keeps the stored row", {"other.example.test", "25", QString(), QString(), false}, "mail.example.test", 587},
      {"OK changes the first row", {"smtp.example.test", "2525", QString(), QString(), true}, "smtp.example.test", 2525},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    c.otherDialog = TypeSmtp(s.typing, &shown);
    c.window->actSMTPConfig()->trigger();
    ASSERT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(" | ").toStdString();
    // Both OK and Cancel must end the table's edit, by posting it or by cancelling it.
    EXPECT_FALSE(c.dm->tblSMTPconfig.editing());
    const QJsonArray rows = ReadRows(c.Kq("SMTPConfig.DBF"));
    if (s.host.isEmpty()) {
      EXPECT_EQ(rows.size(), 0);
      continue;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["SMTPHOST"].toString().trimmed(), s.host);
    EXPECT_EQ(rows[0]["SMTPPORT"].toInt(), s.port);
    EXPECT_EQ(rows[0]["USERNAME"].toString().trimmed(), QString::fromLatin1(kSender));
    EXPECT_EQ(rows[0]["PASSWORD"].toString().trimmed(), QString()) << "the password is kept out of the table";
    // The data module returns the password even in steps that did not retype it, so it is stored
    // apart from the table.
    EXPECT_EQ(c.dm->SmtpPassword(), QString::fromLatin1(kPassword));
  }
  // Each time the dialog showed what the table held.
  EXPECT_EQ(shown, (QStringList{"", "", "mail.example.test", "mail.example.test"}));
}

// The engine sends as the user name: one it would refuse as a sender address is refused at OK,
// with the engine's own words, and kept in the dialog for mending.
TEST(SmtpSettings, AUserNameTheEngineCannotSendAsIsRefusedAndKept) {
  Console c(/*withChain=*/false);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  c.prompts.errors.clear();  // the empty folder has no headquarters tables
  // The second handler fills this with the user name the reopened dialog shows.
  QStringList shownUser;
  c.otherDialog = TypeSmtp({"mail.example.test", "587", "reports", kPassword, true});
  c.window->actSMTPConfig()->trigger();
  // There is exactly one error and no stored row: the refused OK posts nothing.
  ASSERT_EQ(c.prompts.errors.size(), 1);
  EXPECT_TRUE(c.prompts.errors[0].contains(QStringLiteral("\"reports\" is not a valid e-mail address")))
      << c.prompts.errors[0].toStdString();
  EXPECT_EQ(ReadRows(c.Kq("SMTPConfig.DBF")).size(), 0);

  // Reopened: what was typed is there; mended, it is saved.
  c.otherDialog = [&](QDialog& d) {
    if (auto* dialog = dynamic_cast<TSMTPConfigfrm*>(&d)) shownUser << dialog->editUser()->text();
    // Only the user name is retyped. Host, port and password keep what the first attempt typed.
    return TypeSmtp({QString(), QString(), kSender, QString(), true})(d);
  };
  c.window->actSMTPConfig()->trigger();
  EXPECT_EQ(shownUser, QStringList{QStringLiteral("reports")});
  // The error count is still one from the first attempt, so the mended name was accepted without a
  // new error.
  EXPECT_EQ(c.prompts.errors.size(), 1) << c.prompts.errors.join(" | ").toStdString();
  const QJsonArray rows = ReadRows(c.Kq("SMTPConfig.DBF"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0]["USERNAME"].toString().trimmed(), QString::fromLatin1(kSender));
}

// A one-page report with a line of text.
reporting::PreparedReport SmallReport(const QString& title) {
  // Builds one default style and one page holding a single text item, enough for the preview to
  // render.
  reporting::PreparedReport r;
  r.title = title;
  r.styles.push_back({});
  r.pages.resize(1);
  reporting::DrawItem it;
  it.kind = reporting::ItemKind::Text;
  it.text = QStringLiteral("Total sales 1,234.50");
  it.x = 10, it.y = 10, it.w = 100, it.h = 8;
  r.pages[0].items.push_back(it);
  return r;
}

// Reads the whole file as bytes, so tabs and line ends are compared exactly as written.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PreviewMail, SendsTheReportAsAnAttachmentWithTheConsolesSettings) {
  struct Case {
    const char* name;
    QString host;            // typed into the SMTP dialog; empty: the settings are left empty
    QString address;
    bool sent;
    // Text the single error must contain; nullptr when the mail is sent.
    const char* errorMentions;
  };
  const std::vector<Case> cases = {
      {"sent", "localhost", "ann@example.test", true, nullptr},
      {"refused recipient", "localhost", "bob@blocked.test", false, "refused the recipient bob@blocked.test"},
      {"no SMTP host yet", "", "ann@example.test", false, "No SMTP host is set"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Console c(/*withChain=*/false);
    // Creates a certificate for localhost and 127.0.0.1. mailCaFile makes the console trust it, so
    // the TLS handshake with the test server can succeed.
    const mail::testing::Certificate cert =
        mail::testing::MakeCertificate(c.dir.path(), "server", "localhost", "IP:127.0.0.1,DNS:localhost");
    c.settings.mailCaFile = Q(cert.cert);
    mail::testing::SmtpTestServer::Options options;
    options.certificate = cert;
    // The server refuses any recipient in blocked.test, which the second case relies on.
    options.refuseDomain = "blocked.test";
    options.ports = "2000-9999";  // SMTPPORT holds four digits
    mail::testing::SmtpTestServer server(c.dir.path() / "server", options);
    c.WillLoginAsAdministrator();
    ASSERT_TRUE(c.Start());
    c.prompts.errors.clear();  // the empty folder has no headquarters tables
    // The third case never opens the dialog, so the SMTP table stays empty and sending fails for
    // want of a host.
    if (!k.host.isEmpty()) {
      c.otherDialog = TypeSmtp({k.host, QString::number(server.port()), kSender, kPassword, true});
      c.window->actSMTPConfig()->trigger();
      ASSERT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(" | ").toStdString();
    }

    reporting::PreviewWindow preview(c.prompts);
    preview.SetReport(SmallReport(QStringLiteral("Branch Sales")));
    // Uses the real mailer over the console's data module, so the settings typed above are the
    // ones used.
    preview.SetMailer(SmtpReportMailer(*c.dm));
    // The mail prompt answers with this address, subject and body.
    c.prompts.mailDetails = framework::MailDetails{k.address, QStringLiteral("Sales of December"),
                                                   QStringLiteral("The branch sales.\nRegards")};
    // The attachment is written into this folder before sending.
    const fs::path folder = c.dir.path() / "outbox";
    fs::create_directories(folder);
    EXPECT_EQ(preview.MailFrom(Q(folder)), k.sent);
    // The subject prompt was first offered the report title, even though the answer given was
    // Sales of December.
    EXPECT_EQ(c.prompts.mailSubjects, QStringList{QStringLiteral("Branch Sales")}) << "the title is the first subject";
    // In every case the PDF is deleted after the attempt.
    EXPECT_TRUE(fs::is_empty(folder)) << "the attachment is removed again";
    if (!k.sent) {
      ASSERT_EQ(c.prompts.errors.size(), 1);
      EXPECT_TRUE(c.prompts.errors[0].contains(QString::fromLatin1(k.errorMentions))) << c.prompts.errors[0].toStdString();
      // A refused or unsent mail leaves no stored message on the server.
      EXPECT_TRUE(server.Messages().empty());
      continue;
    }
    ASSERT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(" | ").toStdString();
    EXPECT_EQ(c.prompts.infos, QStringList{QStringLiteral("The report was sent to ann@example.test.")});
    ASSERT_EQ(server.Messages().size(), 1u);
    // The client greets before STARTTLS but sends neither AUTH nor MAIL until TLS is up, so the
    // login and envelope travel encrypted.
    EXPECT_TRUE(server.SawBeforeTls("EHLO"));
    EXPECT_FALSE(server.SawBeforeTls("AUTH"));
    EXPECT_FALSE(server.SawBeforeTls("MAIL"));
    const fs::path read = c.dir.path() / "read";
    // A Python helper parses the raw message into one file per part, so the checks below read
    // plain files.
    ASSERT_TRUE(mail::testing::ReadWithPython(server.Messages()[0] / "raw.eml", read).ok());
    EXPECT_EQ(ReadText(read / "subject.txt"), "Sales of December");
    // Each address file holds a name and an address separated by a tab. The recipient has no name;
    // the sender's name is the user name.
    EXPECT_EQ(ReadText(read / "to.txt"), "\tann@example.test\n");
    EXPECT_EQ(ReadText(read / "from.txt"), std::string(kSender) + "\t" + kSender);
    EXPECT_EQ(ReadText(read / "body.txt"), "The branch sales.\nRegards");
    ASSERT_EQ(ReadText(read / "attachments.txt"), "1");
    EXPECT_EQ(ReadText(read / "attachment-1.name"), "Branch Sales.pdf");
    EXPECT_EQ(ReadText(read / "attachment-1.type"), "application/pdf");
    // A PDF file begins with %PDF-.
    EXPECT_EQ(ReadText(read / "attachment-1.bin").substr(0, 5), "%PDF-");
    // An empty defects file means the parser found nothing malformed in the message.
    EXPECT_EQ(ReadText(read / "defects.txt"), "");
  }
}

TEST(PreviewMail, CancellingTheDialogSendsNothing) {
  Console c(/*withChain=*/false);
  ASSERT_TRUE(c.Start());
  reporting::PreviewWindow preview(c.prompts);
  preview.SetReport(SmallReport(QStringLiteral("Refunds")));
  int calls = 0;
  preview.SetMailer([&calls](const QString&, const framework::MailDetails&) { ++calls; });
  // With no details the mail prompt counts as cancelled, so MailFrom returns false without calling
  // the mailer.
  c.prompts.mailDetails.reset();
  EXPECT_FALSE(preview.MailFrom(c.dir.qpath()));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(c.prompts.infos.isEmpty());
}

}  // namespace
}  // namespace orv::console::testing
