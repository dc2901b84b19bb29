/*
 * Lets the user pick one installed application in a dialog that is modal to its window and reports
 * the choice through a callback. open() fills the list once, connects the controls and returns
 * while the dialog is still up. Ok, Cancel and activating an item all end in the dialog's finished
 * signal, the one place where an open dialog answers.
 */
#include "MorveltApp/Ui/AppRules/ApplicationPicker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Settings/PaneStyle.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {

void ApplicationPicker::open(QWidget* window, const std::shared_ptr<app::InstalledApplications>& applications,
                             std::function<void(std::optional<std::string>)> done) {
  // Without a window or a list the answer is nothing, given before open() returns, so callers must
  // be ready for `done` to run inside the call.
  if (!window || !applications) {
    done(std::nullopt);
    return;
  }
  auto* dialog = new QDialog(window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setWindowTitle(qt(l10n::localized(app::textDomain, "Add an application")));
  dialog->resize(420, 480);
  auto* layout = new QVBoxLayout(dialog);
  auto* filter = new QLineEdit(dialog);
  filter->setPlaceholderText(qt(l10n::localized(app::textDomain, "Search")));
  filter->setClearButtonEnabled(true);
  auto* list = new QListWidget(dialog);
  for (const auto& application : applications->all()) {
    auto* item = new QListWidgetItem(qt(application.name) + QStringLiteral("  —  ") + qt(application.id), list);
    // The identifier is kept apart from the visible line, so the answer does not have to be parsed
    // out of the label.
    item->setData(Qt::UserRole, qt(application.id));
    item->setToolTip(qt(application.id));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(qt(l10n::localized(app::textDomain, "Add")));
  buttons->button(QDialogButtonBox::Cancel)->setText(qt(l10n::localized(app::textDomain, "Cancel")));
  layout->addWidget(filter);
  layout->addWidget(list);
  layout->addWidget(buttons);

  QObject::connect(filter, &QLineEdit::textChanged, list, [list](const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
      // The match covers the whole line, so typing part of a name or of an identifier finds the
      // entry; an empty filter shows all of them.
      list->item(i)->setHidden(!text.isEmpty() && !list->item(i)->text().contains(text, Qt::CaseInsensitive));
    }
  });
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemActivated, dialog, &QDialog::accept);
  // The handler below is a const lambda; sharing the function lets it empty the function when it
  // has answered, and keeps it alive after open() returns.
  auto shared = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
  QObject::connect(dialog, &QDialog::finished, dialog, [list, shared](int result) {
    std::optional<std::string> picked;
    // Accepting with no current item answers nothing, the same as cancelling.
    if (result == QDialog::Accepted && list->currentItem())
      picked = utf8(list->currentItem()->data(Qt::UserRole).toString());
    // The function is emptied before it is called, so a second finished signal, even one raised
    // from inside the callback, finds nothing to call.
    if (*shared) std::exchange(*shared, nullptr)(picked);
  });
  dialog->open();
}

}  // namespace morvelt::ui
