#include "main_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/files.h"
#include "head_ui.h"
#include "ui_privacypolicy.h"
#include "ui_termsofservice.h"
#include "widgets.h"

namespace quorvex::ui {
namespace {

constexpr int kWidth = 360;
constexpr int kPopupTop = 31;
constexpr int kPopupHeight = 573;
constexpr int kSideWidth = 294;

const QString kAccent = QStringLiteral("#55CEE0");

QString Img(const char* entry) { return QStringLiteral(":/") + QString::fromLatin1(entry); }

QWidget* Panel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("#%1{background:white;}").arg(QString::fromLatin1(name)));
  return panel;
}

QPushButton* LinkButton(QWidget* parent, const char* name, const QString& text, const QString& description) {
  QPushButton* button = MakeButton(parent, name, text, description);
  button->setFlat(true);
  button->setStyleSheet(
      QStringLiteral("QPushButton{border:none;background:transparent;color:#455C66;text-align:left;}"
                     "QPushButton:hover{color:#2FA9C7;}"));
  return button;
}

QPushButton* PrimaryButton(QWidget* parent, const char* name, const QString& text, const QString& description) {
  QPushButton* button = MakeButton(parent, name, text, description);
  button->setMinimumHeight(40);
  button->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;border-radius:20px;}"
                                       "QPushButton:hover{background:#3FB9CC;}"
                                       "QPushButton:disabled{background:#C9D3D8;}")
                            .arg(kAccent));
  return button;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& tip, bool password) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setPlaceholderText(tip);
  edit->setMaxLength(32);
  edit->setMinimumHeight(38);
  if (password) edit->setEchoMode(QLineEdit::Password);
  edit->setAccessibleName(tip);
  edit->setAccessibleDescription(password ? QStringLiteral("Type the password; it is not shown")
                                          : QStringLiteral("Type the e-mail address of the account"));
  edit->setStyleSheet(
      QStringLiteral("QLineEdit{border:1px solid #D5DDE1;border-radius:6px;padding:0 10px;background:white;}"
                     "QLineEdit:focus{border-color:%1;}")
          .arg(kAccent));
  return edit;
}

QPushButton* CloseButton(QWidget* parent, const char* name) {
  QPushButton* button = MakeImageButton(parent, name, Img("images/node/icon_close.png"), QStringLiteral("Close"),
                                        QStringLiteral("Closes this page and returns to the main view"));
  button->setFixedSize(14, 14);
  return button;
}

QLabel* Title(QWidget* parent, const char* name, const QString& text) {
  QLabel* label = MakeLabel(parent, name, text);
  label->setFont(MainLayout::Font(10));
  label->setStyleSheet(QStringLiteral("color:#263238;"));
  return label;
}

QLabel* Body(QWidget* parent, const char* name, const QString& text, int font = 6) {
  QLabel* label = MakeLabel(parent, name, text);
  label->setFont(MainLayout::Font(font));
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color:#9BA1AA;"));
  return label;
}

QHBoxLayout* HeaderRow(QWidget* page, const char* close, QLabel* title) {
  auto* row = new QHBoxLayout;
  row->addWidget(title);
  row->addStretch();
  row->addWidget(CloseButton(page, close));
  return row;
}

// One row of the side menu or the about page: a text button and an arrow button of the same
// name, so a click on either acts the same.
void MenuRow(QVBoxLayout* column, QWidget* page, const char* name, const QString& text, const QString& description) {
  auto* row = new QHBoxLayout;
  QPushButton* label = LinkButton(page, name, text, description);
  label->setMinimumHeight(40);
  QPushButton* arrow = MakeImageButton(page, name, Img("images/side/arrow.png"), text, description);
  arrow->setFixedSize(8, 14);
  row->addWidget(label, 1);
  row->addWidget(arrow);
  column->addLayout(row);
}

QWidget* SidePage(QWidget* stack, MainLayout& ui) {
  auto* page = new QWidget(stack);
  QWidget* panel = Panel(page, "sidePanel");
  panel->setGeometry(0, 0, kSideWidth, kPopupHeight);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 14, 20, 16);
  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(CloseButton(panel, "side_closeWnd"));
  column->addLayout(top);
  auto* who = new QHBoxLayout;
  auto* head = new CHeadUI(panel, ExecutableDir());
  head->setObjectName(QStringLiteral("side_headerBtn"));
  head->SetAttribute(QStringLiteral("defaultbkimage"), Img("images/side/avatar.png"));
  head->SetAttribute(QStringLiteral("bkimage"), Img("images/side/avatar.png"));
  head->SetAttribute(QStringLiteral("pencolor"), QStringLiteral("#FFBFEAF1"));
  head->setAccessibleName(QStringLiteral("Account picture"));
  head->setAccessibleDescription(QStringLiteral("Opens the account page"));
  ui.side_headerBtn = head;
  ui.side_headerBtn->setFixedSize(56, 56);
  who->addWidget(ui.side_headerBtn);
  auto* names = new QVBoxLayout;
  ui.side_nickNameBtn = LinkButton(panel, "side_nickNameBtn", QStringLiteral("Sign in/Sign out"),
                                   QStringLiteral("Signs in, or opens the account page when signed in"));
  ui.side_nickNameBtn->setFont(MainLayout::Font(8));
  ui.side_accountType = LinkButton(panel, "side_accountType", QStringLiteral("Free account"),
                                   QStringLiteral("The kind of the account; opens the account page"));
  ui.side_accountType->setFont(MainLayout::Font(6));
  names->addWidget(ui.side_nickNameBtn);
  names->addWidget(ui.side_accountType);
  who->addLayout(names, 1);
  QPushButton* account = MakeImageButton(panel, "side_accountBtn", Img("images/side/arrow.png"),
                                         QStringLiteral("Account"), QStringLiteral("Account details"));
  account->setFixedSize(8, 14);
  account->setEnabled(false);
  who->addWidget(account);
  column->addLayout(who);
  column->addSpacing(10);
  QPushButton* go = MakeImageButton(panel, "side_goLab", Img("images/side/vip.png"), QStringLiteral("Go Premium"),
                                    QStringLiteral("Opens the purchase page in the web browser"));
  go->setFixedSize(250, 56);
  column->addWidget(go);
  column->addSpacing(10);
  auto* mode = new QHBoxLayout;
  auto* mode_text = new QVBoxLayout;
  QLabel* global = MakeLabel(panel, "side_globalMode", QStringLiteral("Global Mode"));
  global->setFont(MainLayout::Font(9));
  mode_text->addWidget(global);
  mode_text->addWidget(Body(panel, "side_modeNotice", QStringLiteral("All network links via VPN"), 7));
  mode->addLayout(mode_text, 1);
  ui.side_modeBtn = MakeButton(panel, "side_modeBtn", QString(),
                               QStringLiteral("On: all network links go through the VPN; off: the PAC list decides"));
  ui.side_modeBtn->setAccessibleName(QStringLiteral("Global Mode"));
  ui.side_modeBtn->setCheckable(true);
  ui.side_modeBtn->setFixedSize(44, 24);
  ui.side_modeBtn->setStyleSheet(QStringLiteral("QPushButton{border:none;border-image:url(%1);}"
                                                "QPushButton:checked{border-image:url(%2);}")
                                     .arg(Img("images/side/global_open.png"), Img("images/side/global_close.png")));
  mode->addWidget(ui.side_modeBtn);
  column->addLayout(mode);
  column->addSpacing(6);
  MenuRow(column, panel, "HelpCenter", QStringLiteral("Help Center"), QStringLiteral("Opens the help pages"));
  MenuRow(column, panel, "livechat", QStringLiteral("Live Chat"), QStringLiteral("Opens the support chat"));
  MenuRow(column, panel, "TermsofService", QStringLiteral("Terms of Service"),
          QStringLiteral("Shows the terms of service"));
  MenuRow(column, panel, "ShareVpnBtn", QStringLiteral("Share Quorvex"),
          QStringLiteral("Shows the invitation text of the account"));
  MenuRow(column, panel, "side_about", QStringLiteral("About"), QStringLiteral("Shows the version of Quorvex"));
  column->addStretch();
  return page;
}

QWidget* AccountPage(QWidget* stack, MainLayout& ui) {
  QWidget* page = Panel(stack, "accountPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 14, 20, 20);
  column->addLayout(HeaderRow(page, "account_closeWnd", Title(page, "nickNameLal", QStringLiteral("Account"))));
  column->addWidget(MakeImage(page, "accountHeader", Img("images/account/icon_account_header.png"), 56, 56), 0,
                    Qt::AlignHCenter);
  ui.account_email = MakeLabel(page, "account_email", QString());
  ui.account_email->setFont(MainLayout::Font(8));
  ui.account_email->setAlignment(Qt::AlignCenter);
  column->addWidget(ui.account_email);
  QWidget* card = new QWidget(page);
  card->setObjectName(QStringLiteral("subscriptionCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(
      QStringLiteral("#subscriptionCard{background:#F3FBFD;border:1px solid #BFEAF1;border-radius:10px;}"));
  auto* card_row = new QHBoxLayout(card);
  auto* card_text = new QVBoxLayout;
  card_text->addWidget(Title(card, "subscriptionTitle", QStringLiteral("Your Subscription")));
  card_text->addWidget(Body(card, "subscriptionDevices", QStringLiteral("For all devices")));
  ui.account_endTime = Body(card, "account_endTime", QString());
  card_text->addWidget(ui.account_endTime);
  card_row->addLayout(card_text, 1);
  QPushButton* renew = MakeImageButton(card, "account_reNewBtn", Img("images/account/renew.png"),
                                       QStringLiteral("Renew"), QStringLiteral("Opens the purchase page to renew"));
  renew->setFixedSize(80, 30);
  card_row->addWidget(renew);
  column->addWidget(card);
  column->addSpacing(8);
  column->addWidget(Title(page, "shareTitle", QStringLiteral("Share Quorvex")));
  column->addWidget(Body(page, "shareNotice", QStringLiteral("Invite friends to sign up and try Quorvex for free.")));
  auto* share = new QHBoxLayout;
  ui.account_enterUrl = MakeLabel(page, "account_enterUrl", QString());
  ui.account_enterUrl->setToolTip(QStringLiteral("Enter url"));
  ui.account_enterUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ui.account_enterUrl->setStyleSheet(QStringLiteral("border:1px solid #D5DDE1;border-radius:6px;padding:6px;"));
  share->addWidget(ui.account_enterUrl, 1);
  QPushButton* copy = PrimaryButton(page, "account_copyBtn", QStringLiteral("Copy"),
                                    QStringLiteral("Copies the invitation text to the clipboard"));
  copy->setFixedWidth(72);
  share->addWidget(copy);
  column->addLayout(share);
  column->addStretch();
  column->addWidget(PrimaryButton(page, "account_signOutBtn", QStringLiteral("Sign Out"),
                                  QStringLiteral("Signs out and forgets the saved account")));
  return page;
}

QWidget* ServerPage(QWidget* stack, MainLayout& ui) {
  QWidget* page = Panel(stack, "serverPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(10, 12, 10, 0);
  auto* head = new QHBoxLayout;
  QPushButton* ping =
      MakeImageButton(page, "node_pingBtn", Img("images/node/icon_nav_ping.png"), QStringLiteral("Ping test"),
                      QStringLiteral("Measures the latency of every server"));
  ping->setFixedSize(20, 20);
  head->addWidget(ping);
  head->addStretch();
  head->addWidget(Title(page, "node_selectTitle", QStringLiteral("SELECT LOCATION")));
  head->addStretch();
  head->addWidget(CloseButton(page, "node_closeWnd"));
  column->addLayout(head);
  auto* search = new QHBoxLayout;
  ui.node_search = Edit(page, "node_search", QStringLiteral("Search for country or city"), false);
  ui.node_search->setMaxLength(64);
  ui.node_search->setAccessibleDescription(QStringLiteral("Lists the servers whose name contains the text"));
  ui.node_search->setFixedWidth(340);
  search->addWidget(ui.node_search);
  ui.node_searchCancel = LinkButton(page, "node_searchCancel", QStringLiteral("Cancel"),
                                    QStringLiteral("Ends the search and returns to the server tabs"));
  ui.node_searchCancel->hide();
  search->addWidget(ui.node_searchCancel);
  column->addLayout(search);
  ui.nodeTabPage = new QStackedWidget(page);
  ui.nodeTabPage->setObjectName(QStringLiteral("nodeTabPage"));
  auto* tabs_page = new QWidget(ui.nodeTabPage);
  auto* tabs_column = new QVBoxLayout(tabs_page);
  tabs_column->setContentsMargins(0, 6, 0, 0);
  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(0);
  ui.recommend =
      MakeButton(tabs_page, "recommend", QStringLiteral("Recommend"), QStringLiteral("Shows the recommended servers"));
  ui.allBtn = MakeButton(tabs_page, "allBtn", QStringLiteral("All"), QStringLiteral("Shows every server by region"));
  ui.streamBtn = MakeButton(tabs_page, "streamBtn", QStringLiteral("Streaming"),
                            QStringLiteral("Shows the servers for video streaming"));
  for (QPushButton* tab : {ui.recommend, ui.allBtn, ui.streamBtn}) {
    tab->setMinimumHeight(32);
    tabs->addWidget(tab);
  }
  tabs_column->addLayout(tabs);
  auto* tree_host = new QWidget(tabs_page);
  tree_host->setObjectName(QStringLiteral("node_recommendVerHost"));
  ui.node_recommendVer = new QVBoxLayout(tree_host);
  ui.node_recommendVer->setObjectName(QStringLiteral("node_recommendVer"));
  ui.node_recommendVer->setContentsMargins(0, 0, 0, 0);
  tabs_column->addWidget(tree_host, 1);
  ui.nodeTabPage->addWidget(tabs_page);
  auto* results = new QScrollArea(ui.nodeTabPage);
  results->setObjectName(QStringLiteral("node_searchScroll"));
  results->setWidgetResizable(true);
  results->setFrameShape(QFrame::NoFrame);
  auto* results_body = new QWidget(results);
  results_body->setObjectName(QStringLiteral("node_searchLayoutHost"));
  ui.node_searchLayout = new QVBoxLayout(results_body);
  ui.node_searchLayout->setObjectName(QStringLiteral("node_searchLayout"));
  ui.node_searchLayout->setContentsMargins(0, 0, 0, 0);
  ui.node_searchLayout->setSpacing(0);
  ui.node_searchLayout->setAlignment(Qt::AlignTop);
  results->setWidget(results_body);
  ui.nodeTabPage->addWidget(results);
  column->addWidget(ui.nodeTabPage, 1);
  return page;
}

QWidget* PingPage(QWidget* stack) {
  QWidget* page = Panel(stack, "pingPage");
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(Title(page, "pingTitle", QStringLiteral("Run ping test?")), 0, Qt::AlignHCenter);
  column->addWidget(
      Body(page, "pingNotice", QStringLiteral("Run ping test, detect the fastest server node in your area.")));
  auto* row = new QHBoxLayout;
  row->addWidget(LinkButton(page, "ping_cancel", QStringLiteral("Cancel"), QStringLiteral("Closes this page")));
  row->addWidget(PrimaryButton(page, "ping_runTest", QStringLiteral("Run Test"),
                               QStringLiteral("Measures the latency of every server")));
  column->addLayout(row);
  column->addStretch();
  return page;
}

QWidget* FailedPage(QWidget* stack) {
  QWidget* page = Panel(stack, "failedPage");
  auto* column = new QVBoxLayout(page);
  column->addLayout(HeaderRow(page, "error_closeWnd", Title(page, "errorTitle", QStringLiteral("Connection Failed"))));
  const char* notices[] = {"notice1", "notice2", "notice3", "notice4"};
  const QString texts[] = {QStringLiteral("Check that your network works."), QStringLiteral("Choose another server."),
                           QStringLiteral("Try again in a moment."), QStringLiteral("Contact us if it keeps failing.")};
  for (int i = 0; i < 4; ++i) column->addWidget(Body(page, notices[i], texts[i]));
  column->addWidget(
      LinkButton(page, "contactBtn", QStringLiteral("Contact Us"), QStringLiteral("Opens the support chat")));
  column->addWidget(LinkButton(page, "backToHome", QStringLiteral("Back"), QStringLiteral("Returns to the main view")));
  column->addWidget(PrimaryButton(page, "Retry", QStringLiteral("Retry"), QStringLiteral("Connects again")));
  column->addStretch();
  return page;
}

QWidget* SignPage(QWidget* stack, MainLayout& ui) {
  QWidget* page = Panel(stack, "signPage");
  page->setStyleSheet(QStringLiteral("#signPage{background:white;}"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 0, 24, 16);
  QWidget* band = new QWidget(page);
  band->setObjectName(QStringLiteral("signBand"));
  band->setAttribute(Qt::WA_StyledBackground);
  band->setStyleSheet(QStringLiteral("#signBand{background:%1;border-bottom-left-radius:12px;"
                                     "border-bottom-right-radius:12px;}")
                          .arg(kAccent));
  auto* band_row = new QHBoxLayout(band);
  const QString tab_style = QStringLiteral("QPushButton{border:none;background:transparent;color:white;}");
  ui.sign_inBtn = MakeButton(band, "sign_inBtn", QStringLiteral("Sign In"), QStringLiteral("Shows the sign-in form"));
  ui.sign_upBtn = MakeButton(band, "sign_upBtn", QStringLiteral("Sign Up"), QStringLiteral("Shows the sign-up form"));
  ui.sign_forgotTitle = MakeButton(band, "sign_forgotTitle", QStringLiteral("Forgot password"),
                                   QStringLiteral("The form that resets a forgotten password"));
  for (QPushButton* tab : {ui.sign_inBtn, ui.sign_upBtn, ui.sign_forgotTitle}) {
    tab->setFont(MainLayout::Font(10));
    tab->setStyleSheet(tab_style);
    band_row->addWidget(tab);
  }
  ui.sign_forgotTitle->hide();
  band_row->addStretch();
  QPushButton* close = MakeImageButton(band, "sign_closeWnd", Img("images/node/icon_close.png"),
                                       QStringLiteral("Close"), QStringLiteral("Closes the sign-in page"));
  close->setFixedSize(14, 14);
  band_row->addWidget(close);
  band->setMinimumHeight(70);
  column->addWidget(band);
  column->addSpacing(16);

  ui.sign_signTab = new QStackedWidget(page);
  ui.sign_signTab->setObjectName(QStringLiteral("sign_signTab"));
  // Tab 0: sign in.
  auto* in = new QWidget(ui.sign_signTab);
  auto* in_column = new QVBoxLayout(in);
  ui.sign_customerEdit = Edit(in, "sign_customerEdit", QStringLiteral("Your Email"), false);
  ui.sign_passwdEdit = Edit(in, "sign_passwdEdit", QStringLiteral("Password"), true);
  in_column->addWidget(ui.sign_customerEdit);
  in_column->addWidget(ui.sign_passwdEdit);
  QPushButton* forgot = LinkButton(in, "sign_forgotBtn", QStringLiteral("Forgot?"),
                                   QStringLiteral("Resets a forgotten password with a code sent by e-mail"));
  in_column->addWidget(forgot, 0, Qt::AlignRight);
  QPushButton* login = PrimaryButton(in, "sign_loginBtn", QStringLiteral("Sign In"), QStringLiteral("Signs in"));
  in_column->addWidget(login);
  in_column->addWidget(LinkButton(in, "sign_createBtn", QStringLiteral("Create a Quorvex Account"),
                                  QStringLiteral("Shows the sign-up form")),
                       0, Qt::AlignHCenter);
  in_column->addStretch();
  ui.sign_signTab->addWidget(in);
  // Tab 1: sign up.
  auto* up = new QWidget(ui.sign_signTab);
  auto* up_column = new QVBoxLayout(up);
  ui.reg_customerEdit = Edit(up, "reg_customerEdit", QStringLiteral("Your Email"), false);
  ui.reg_passwdEdit = Edit(up, "reg_passwdEdit", QStringLiteral("Password"), true);
  up_column->addWidget(ui.reg_customerEdit);
  up_column->addWidget(ui.reg_passwdEdit);
  up_column->addWidget(PrimaryButton(up, "sign_registerBtn", QStringLiteral("Create Account"),
                                     QStringLiteral("Creates the account and signs in")));
  up_column->addWidget(LinkButton(up, "sign_signUpBtn", QStringLiteral("Already have an account Sign in"),
                                  QStringLiteral("Shows the sign-in form")),
                       0, Qt::AlignHCenter);
  up_column->addStretch();
  ui.sign_signTab->addWidget(up);
  // Tab 2: forgot password.
  auto* forget = new QWidget(ui.sign_signTab);
  auto* forget_column = new QVBoxLayout(forget);
  ui.forget_CustomerEdit = Edit(forget, "forget_CustomerEdit", QStringLiteral("Your Email"), false);
  forget_column->addWidget(ui.forget_CustomerEdit);
  ui.forget_emailTip = MakeLabel(forget, "forget_emailTip", QStringLiteral("Please enter your email"));
  ui.forget_emailTip->setStyleSheet(QStringLiteral("color:#FF5292;"));
  ui.forget_emailTip->hide();
  forget_column->addWidget(ui.forget_emailTip);
  auto* code_row = new QHBoxLayout;
  ui.forget_VerCodeEdit = Edit(forget, "forget_VerCodeEdit", QStringLiteral("Verification Code"), false);
  ui.forget_VerCodeEdit->setAccessibleDescription(QStringLiteral("Type the code that was sent by e-mail"));
  code_row->addWidget(ui.forget_VerCodeEdit, 1);
  ui.sign_sendVerification = PrimaryButton(forget, "sign_sendVerification", QStringLiteral("Send Verification code"),
                                           QStringLiteral("Sends a verification code to the e-mail address"));
  ui.sign_sendVerification->setFixedSize(142, 28);
  ui.sign_sendVerification->setFont(MainLayout::Font(3));
  code_row->addWidget(ui.sign_sendVerification);
  forget_column->addLayout(code_row);
  ui.forget_passwdLayout = new QWidget(forget);
  ui.forget_passwdLayout->setObjectName(QStringLiteral("forget_passwdLayout"));
  auto* passwd_row = new QHBoxLayout(ui.forget_passwdLayout);
  passwd_row->setContentsMargins(0, 0, 0, 0);
  ui.forget_passwdEdit = Edit(ui.forget_passwdLayout, "forget_passwdEdit", QStringLiteral("Password"), true);
  ui.forget_passwdEdit->setAccessibleDescription(QStringLiteral("Type the new password"));
  passwd_row->addWidget(ui.forget_passwdEdit);
  ui.forget_passwdLayout->hide();
  forget_column->addWidget(ui.forget_passwdLayout);
  forget_column->addWidget(PrimaryButton(forget, "sign_submitBtn", QStringLiteral("Submit"),
                                         QStringLiteral("Sets the new password with the code")));
  forget_column->addWidget(LinkButton(forget, "sign_signInBtn", QStringLiteral("Remember your password?Sign In"),
                                      QStringLiteral("Shows the sign-in form")),
                           0, Qt::AlignHCenter);
  forget_column->addStretch();
  ui.sign_signTab->addWidget(forget);
  column->addWidget(ui.sign_signTab, 1);

  auto* legal = new QHBoxLayout;
  legal->setSpacing(3);
  legal->addStretch();
  legal->addWidget(Body(page, "sign_agreeText", QStringLiteral("By clicking Sign In,you agree to our "), 7));
  QPushButton* privacy = LinkButton(page, "sign_privacypolicy", QStringLiteral("Privacy Policy"),
                                    QStringLiteral("Shows the privacy policy"));
  QPushButton* terms = LinkButton(page, "sign_termservice", QStringLiteral("Terms of Service"),
                                  QStringLiteral("Shows the terms of service"));
  for (QPushButton* b : {privacy, terms}) b->setFont(MainLayout::Font(7));
  legal->addWidget(privacy);
  legal->addWidget(Body(page, "sign_andText", QStringLiteral("and"), 7));
  legal->addWidget(terms);
  legal->addStretch();
  column->addLayout(legal);
  return page;
}

QWidget* TextPage(QWidget* stack, const char* name, const QString& text, const QString& button_name) {
  QWidget* page = Panel(stack, name);
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(MakeImage(page, "upgradeLogo", Img("images/main/act_logo.png"), 72, 72), 0, Qt::AlignHCenter);
  QLabel* body = Body(page, "upgradeText", text, 9);
  body->setAlignment(Qt::AlignCenter);
  column->addWidget(body);
  column->addWidget(PrimaryButton(page, button_name.toLatin1().constData(), QStringLiteral("OK"),
                                  QStringLiteral("Closes this page")));
  column->addStretch();
  return page;
}

QWidget* AboutPage(QWidget* stack) {
  QWidget* page = Panel(stack, "aboutPage");
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 14, 20, 20);
  column->addLayout(HeaderRow(page, "account_closeWnd", Title(page, "aboutTitle", QStringLiteral("About"))));
  column->addWidget(MakeImage(page, "aboutLogo", Img("images/main/act_logo.png"), 72, 72), 0, Qt::AlignHCenter);
  QLabel* version = Body(page, "aboutVersion", QStringLiteral("V 2.0.2"), 9);
  version->setAlignment(Qt::AlignCenter);
  column->addWidget(version);
  column->addSpacing(16);
  MenuRow(column, page, "termservice", QStringLiteral("Terms of Service"),
          QStringLiteral("Shows the terms of service"));
  MenuRow(column, page, "privacypolicy", QStringLiteral("Privacy Policy"), QStringLiteral("Shows the privacy policy"));
  MenuRow(column, page, "connectUsBtn", QStringLiteral("Contact Us"), QStringLiteral("Opens the support chat"));
  column->addStretch();
  return page;
}

// Pages 8 and 9: the close button and title above the text of the skin's layout file.
template <typename TextLayout>
QWidget* LegalPage(QWidget* stack, const char* name, const QString& title) {
  QWidget* page = Panel(stack, name);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 14, 0, 0);
  auto* head = HeaderRow(page, "account_closeWnd", Title(page, "legalTitle", title));
  head->setContentsMargins(16, 0, 16, 0);
  column->addLayout(head);
  auto* text = new QWidget(page);
  TextLayout layout;
  layout.setupUi(text);
  column->addWidget(text, 1);
  return page;
}

QWidget* SplashPage(QWidget* stack) {
  QWidget* page = Panel(stack, "splashPage");
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(MakeImage(page, "splashLogo", Img("images/main/act_logo.png"), 96, 96), 0, Qt::AlignHCenter);
  QLabel* name = Title(page, "splashName", QStringLiteral("Quorvex"));
  name->setFont(MainLayout::Font(5));
  column->addWidget(name, 0, Qt::AlignHCenter);
  auto* ring = new CAnimRing(page, "splashLoading", QStringLiteral("images/main/ING.gif"));
  ring->setFixedSize(36, 36);
  ring->Play();
  column->addWidget(ring, 0, Qt::AlignHCenter);
  column->addStretch();
  column->addWidget(Body(page, "splashMotto", QStringLiteral("Privacy Fast Safety"), 9), 0, Qt::AlignHCenter);
  column->addSpacing(30);
  return page;
}

QWidget* UpdatePage(QWidget* stack) {
  QWidget* page = Panel(stack, "updatePage");
  auto* column = new QVBoxLayout(page);
  column->addStretch();
  column->addWidget(Title(page, "updateTitle", QStringLiteral("Update?")), 0, Qt::AlignHCenter);
  QLabel* text =
      Body(page, "updateText", QStringLiteral("Upgrade the latest version for a more secure and stable service."), 9);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  auto* row = new QHBoxLayout;
  row->addWidget(
      LinkButton(page, "update_cancel", QStringLiteral("Cancel"), QStringLiteral("Keeps this version for now")));
  row->addWidget(PrimaryButton(page, "update_sure", QStringLiteral("Update"),
                               QStringLiteral("Installs the latest version and restarts Quorvex")));
  column->addLayout(row);
  column->addStretch();
  return page;
}

void BuildMainView(QWidget* window, MainLayout& ui) {
  ui.SideEdgeBtn = MakeImageButton(window, "SideEdgeBtn", Img("images/main/menu.png"), QStringLiteral("Menu"),
                                   QStringLiteral("Opens the side menu"));
  ui.SideEdgeBtn->setGeometry(14, 6, 20, 20);
  ui.gopremiumLab = MakeButton(window, "gopremiumLab", QStringLiteral("Go Premium"),
                               QStringLiteral("Opens the purchase page in the web browser"));
  ui.gopremiumLab->setGeometry(130, 4, 100, 24);
  ui.gopremiumLab->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#FF9F43;font-weight:bold;}"));
  ui.smallBtn = MakeImageButton(window, "smallBtn", Img("images/main/min.png"), QStringLiteral("Minimise"),
                                QStringLiteral("Minimises the window"));
  ui.smallBtn->setGeometry(310, 10, 12, 12);
  ui.closeBtn = MakeImageButton(window, "closeBtn", Img("images/main/close.png"), QStringLiteral("Close"),
                                QStringLiteral("Hides the window; Quorvex keeps running in the tray"));
  ui.closeBtn->setGeometry(334, 10, 12, 12);

  ui.VPNNotice = MakeLabel(window, "VPNNotice", QStringLiteral("VPN is Off"));
  ui.VPNNotice->setFont(MainLayout::Font(2));
  ui.VPNNotice->setAlignment(Qt::AlignCenter);
  ui.VPNNotice->setGeometry(0, 56, kWidth, 30);
  ui.VPNNotice->setStyleSheet(QStringLiteral("color:#263238;"));
  ui.startEndBtn = MakeImageButton(window, "startEndBtn", Img("images/main/OFF.png"), QStringLiteral("Connect"),
                                   QStringLiteral("Switches the VPN on or off"));
  ui.startEndBtn->setGeometry(85, 104, 190, 190);
  ui.connectGif = new CAnimRing(window, "connectGif", QStringLiteral("images/main/ING.gif"));
  ui.connectGif->setGeometry(85, 104, 190, 190);
  ui.connectGif->hide();
  ui.connectingGif = new CAnimRing(window, "connectingGif", QStringLiteral("images/main/connecting.gif"));
  ui.connectingGif->setGeometry(125, 144, 110, 110);
  ui.connectingGif->hide();

  ui.SelectLayout = new QWidget(window);
  ui.SelectLayout->setObjectName(QStringLiteral("SelectLayout"));
  ui.SelectLayout->setAttribute(Qt::WA_StyledBackground);
  ui.SelectLayout->setStyleSheet(
      QStringLiteral("#SelectLayout{border:1px solid #D5DDE1;border-radius:20px;background:white;}"));
  auto* select_row = new QHBoxLayout(ui.SelectLayout);
  select_row->setContentsMargins(16, 0, 16, 0);
  ui.mainCountry = MakeImage(ui.SelectLayout, "mainCountry", Img("images/node/icon_fastest.png"), 24, 24);
  select_row->addWidget(ui.mainCountry);
  ui.selectBtn = LinkButton(ui.SelectLayout, "selectBtn", QStringLiteral("Select Location"),
                            QStringLiteral("Shows the server list to choose where to connect"));
  ui.selectBtn->setFont(MainLayout::Font(1));
  select_row->addWidget(ui.selectBtn, 1);
  ui.SelectLayout->setGeometry(68, 320, 230, 40);

  ui.unreachableNotice =
      MakeLabel(window, "unreachableNotice",
                QStringLiteral("The server seems unreachable: data goes out but nothing comes back."));
  ui.unreachableNotice->setWordWrap(true);
  ui.unreachableNotice->setAlignment(Qt::AlignCenter);
  ui.unreachableNotice->setStyleSheet(QStringLiteral("color:#FF5292;"));
  ui.unreachableNotice->setGeometry(20, 368, 320, 34);
  ui.unreachableNotice->hide();
  ui.unreachableBtn = MakeButton(window, "unreachableBtn", QStringLiteral("Choose another server"),
                                 QStringLiteral("Shows the server list"));
  ui.unreachableBtn->setGeometry(100, 402, 160, 24);
  ui.unreachableBtn->setStyleSheet(QStringLiteral("QPushButton{border:none;color:#2FA9C7;text-decoration:underline;}"));
  ui.unreachableBtn->hide();

  ui.noticeVer = new QWidget(window);
  ui.noticeVer->setObjectName(QStringLiteral("noticeVer"));
  ui.noticeVer->setGeometry(0, 416, kWidth, 119);
  auto* notice_bk = MakeImage(ui.noticeVer, "noticeBack", Img("images/main/notice.png"), kWidth, 119);
  notice_bk->move(0, 0);
  auto* notice_column = new QVBoxLayout(ui.noticeVer);
  notice_column->setContentsMargins(28, 14, 28, 14);
  ui.noticeTitle =
      LinkButton(ui.noticeVer, "noticeTitle", QString(), QStringLiteral("Opens the notice in the web browser"));
  ui.noticeTitle->setAccessibleName(QStringLiteral("Notice"));
  ui.noticeTitle->setFont(MainLayout::Font(12));
  notice_column->addWidget(ui.noticeTitle);
  ui.noticeContent = Body(ui.noticeVer, "noticeContent", QString());
  ui.noticeContent->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  ui.noticeContent->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notice_column->addWidget(ui.noticeContent, 1);
  ui.noticeVer->hide();

  ui.AdverLayout = new QWidget(window);
  ui.AdverLayout->setObjectName(QStringLiteral("AdverLayout"));
  ui.AdverLayout->setGeometry(0, 538, kWidth, 66);
  ui.buttomAdverBtn =
      MakeButton(ui.AdverLayout, "buttomAdverBtn", QString(), QStringLiteral("Opens the offer in the web browser"));
  ui.buttomAdverBtn->setAccessibleName(QStringLiteral("Advert"));
  ui.buttomAdverBtn->setGeometry(0, 0, kWidth, 66);
  ui.buttomAdverBtn->setIconSize(QSize(kWidth, 66));
  ui.buttomAdverBtn->setStyleSheet(QStringLiteral("QPushButton{border:none;background:#F3FBFD;}"));
  ui.closeAdverBtn = MakeImageButton(ui.AdverLayout, "closeAdverBtn", Img("images/node/icon_close.png"),
                                     QStringLiteral("Close advert"), QStringLiteral("Hides the advert strip"));
  ui.closeAdverBtn->setGeometry(330, 6, 12, 12);
  ui.AdverLayout->hide();
}

}  // namespace

QFont MainLayout::Font(int id) {
  struct Spec {
    int size;
    bool bold;
  };
  static constexpr Spec kFonts[] = {{14, false}, {16, false}, {20, true},  {12, false}, {17, false},
                                    {26, false}, {13, false}, {11, false}, {16, true},  {16, false},
                                    {18, true},  {15, false}, {17, true}};
  const Spec spec = id >= 0 && id < 13 ? kFonts[id] : kFonts[0];
  QFont font(QStringLiteral("Roboto"));
  font.setPixelSize(spec.size);
  font.setBold(spec.bold);
  return font;
}

MainLayout BuildMainLayout(QWidget* window) {
  MainLayout ui{};
  BuildMainView(window, ui);
  ui.popupWndLayout = new QStackedWidget(window);
  ui.popupWndLayout->setObjectName(QStringLiteral("popupWndLayout"));
  ui.popupWndLayout->setAttribute(Qt::WA_StyledBackground);
  ui.popupWndLayout->setStyleSheet(QStringLiteral("#popupWndLayout{background:rgba(0,0,0,128);}"));
  ui.popupWndLayout->setGeometry(0, kPopupTop, kWidth, kPopupHeight);
  QStackedWidget* stack = ui.popupWndLayout;
  stack->addWidget(SidePage(stack, ui));
  stack->addWidget(AccountPage(stack, ui));
  stack->addWidget(ServerPage(stack, ui));
  stack->addWidget(PingPage(stack));
  stack->addWidget(FailedPage(stack));
  stack->addWidget(SignPage(stack, ui));
  stack->addWidget(
      TextPage(stack, "upgradePage",
               QStringLiteral("Upgrade the latest version for a more secure and stable web service.Upgrade "
                              "the latest version"),
               QStringLiteral("ping_cancel")));
  stack->addWidget(AboutPage(stack));
  stack->addWidget(LegalPage<Ui::TermsOfService>(stack, "termsPage", QStringLiteral("Quorvex Terms Of Service")));
  stack->addWidget(LegalPage<Ui::PrivacyPolicy>(stack, "privacyPage", QStringLiteral("Quorvex Privacy Policy")));
  stack->addWidget(SplashPage(stack));
  stack->addWidget(UpdatePage(stack));
  return ui;
}

}  // namespace quorvex::ui
