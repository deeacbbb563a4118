/*
 * Builds the main window's widget tree from three Designer forms and hands back a flat struct of
 * pointers to the controls that code needs. BuildMainLayout sets up the main form first, then the
 * two text forms inside it, then applies the fonts and background marks across the finished tree.
 * The generated form objects stay alive in a shared pointer held by the Retranslate callback, so
 * texts can be set again after a language change. Font turns a small layout id into a UI font.
 */
#include "main_layout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

#include "common/files.h"
#include "head_ui.h"
#include "language.h"
#include "quorvex_version.h"
#include "ui_main.h"
#include "ui_privacypolicy.h"
#include "ui_termsofservice.h"
#include "widgets.h"

namespace quorvex::ui {
namespace {

// The layout file marks what a Designer property cannot say: which of the layout's fonts a
// control uses, and which plain containers draw the background of their style sheet.
void ApplyLayoutMarks(QWidget* window) {
  // findChildren searches the whole tree below the window but leaves out the window itself, so
  // marks take effect on child widgets only.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // An unset property gives an invalid QVariant, and that widget keeps the font it has. Without
    // the check, toInt() would give 0 and force font 0 on it.
    const QVariant font = widget->property("fontId");
    if (font.isValid()) widget->setFont(MainLayout::Font(font.toInt()));
    if (widget->property("styledBackground").toBool()) widget->setAttribute(Qt::WA_StyledBackground);
  }
}

}  // namespace

// Ids index the table from 0, so id 2 is size 20 bold. An id outside 0 to 12, such as -1 or 13,
// falls back to entry 0, size 14 regular.
QFont MainLayout::Font(int id) {
  struct Spec {
    int size;
    bool bold;
  };
  static constexpr Spec kFonts[] = {{14, false}, {16, false}, {20, true},  {12, false}, {17, false},
                                    {26, false}, {13, false}, {11, false}, {16, true},  {16, false},
                                    {18, true},  {15, false}, {17, true}};
  // The bound 13 is the table's length written by hand; change both together when a font is added.
  const Spec spec = id >= 0 && id < 13 ? kFonts[id] : kFonts[0];
  return i18n::UiFont(spec.size, spec.bold);
}

MainLayout BuildMainLayout(QWidget* window) {
  // Kept for retranslating: the forms know which text belongs where.
  auto forms = std::make_shared<std::tuple<Ui::MainWindow, Ui::TermsOfService, Ui::PrivacyPolicy>>();
  auto& [form, terms, privacy] = *forms;
  // This must come first: it creates termsText and privacyText, which the next two setups fill.
  form.setupUi(window);
  // The terms and privacy texts are layout files of their own, set up inside their pages.
  terms.setupUi(form.termsText);
  privacy.setupUi(form.privacyText);
  // Runs after all three setups, so that widgets inside the terms and privacy pages are reached
  // too.
  ApplyLayoutMarks(window);
  // "V" may read differently in another script; the number is the build's.
  const auto set_version = [label = form.aboutVersion] {
    label->setText(QCoreApplication::translate("MainWindow", "V %1").arg(QStringLiteral(QUORVEX_VERSION)));
  };
  set_version();
  form.side_headerBtn->SetProgramDir(ExecutableDir());
  // Search results stack from the top however few they are.
  form.node_searchLayout->setAlignment(Qt::AlignTop);

  MainLayout ui{};
  // The callback holds a share of the forms, which would otherwise be freed when this function
  // returns. The window is held as a bare pointer, so the callback must not be called once the
  // window is gone.
  ui.Retranslate = [forms, window, set_version] {
    auto& [main_form, terms_form, privacy_form] = *forms;
    main_form.retranslateUi(window);
    terms_form.retranslateUi(main_form.termsText);
    privacy_form.retranslateUi(main_form.privacyText);
    // Repeated after retranslateUi, as the number is put in by code and the forms know nothing of
    // it.
    set_version();
  };
  ui.smallBtn = form.smallBtn;
  ui.closeBtn = form.closeBtn;
  ui.SideEdgeBtn = form.SideEdgeBtn;
  ui.gopremiumLab = form.gopremiumLab;
  ui.VPNNotice = form.VPNNotice;
  ui.connectGif = form.connectGif;
  ui.connectingGif = form.connectingGif;
  ui.startEndBtn = form.startEndBtn;
  ui.SelectLayout = form.SelectLayout;
  ui.mainCountry = form.mainCountry;
  ui.selectBtn = form.selectBtn;
  ui.noticeVer = form.noticeVer;
  ui.noticeContent = form.noticeContent;
  ui.noticeTitle = form.noticeTitle;
  ui.unreachableNotice = form.unreachableNotice;
  ui.unreachableBtn = form.unreachableBtn;
  ui.AdverLayout = form.AdverLayout;
  ui.buttomAdverBtn = form.buttomAdverBtn;
  ui.closeAdverBtn = form.closeAdverBtn;
  ui.popupWndLayout = form.popupWndLayout;
  ui.side_nickNameBtn = form.side_nickNameBtn;
  ui.side_accountType = form.side_accountType;
  ui.side_headerBtn = form.side_headerBtn;
  ui.side_modeBtn = form.side_modeBtn;
  ui.side_machineBtn = form.side_machineBtn;
  ui.side_machineNotice = form.side_machineNotice;
  ui.side_language = form.side_language;
  ui.account_email = form.account_email;
  ui.account_endTime = form.account_endTime;
  ui.account_enterUrl = form.account_enterUrl;
  ui.node_search = form.node_search;
  ui.node_searchCancel = form.node_searchCancel;
  ui.recommend = form.recommend;
  ui.allBtn = form.allBtn;
  ui.streamBtn = form.streamBtn;
  ui.nodeTabPage = form.nodeTabPage;
  ui.node_recommendVer = form.node_recommendVer;
  ui.node_searchLayout = form.node_searchLayout;
  ui.sign_inBtn = form.sign_inBtn;
  ui.sign_upBtn = form.sign_upBtn;
  ui.sign_forgotTitle = form.sign_forgotTitle;
  ui.sign_sendVerification = form.sign_sendVerification;
  ui.sign_signTab = form.sign_signTab;
  ui.sign_customerEdit = form.sign_customerEdit;
  ui.sign_passwdEdit = form.sign_passwdEdit;
  ui.reg_customerEdit = form.reg_customerEdit;
  ui.reg_passwdEdit = form.reg_passwdEdit;
  ui.forget_CustomerEdit = form.forget_CustomerEdit;
  ui.forget_VerCodeEdit = form.forget_VerCodeEdit;
  ui.forget_passwdEdit = form.forget_passwdEdit;
  ui.forget_emailTip = form.forget_emailTip;
  ui.forget_passwdLayout = form.forget_passwdLayout;
  return ui;
}

}  // namespace quorvex::ui
