/*
 * Shows the program's modal Qt dialogs: message boxes, a yes/no question, a save/discard/cancel
 * question, file open and save dialogs and a serial-device chooser, each run with exec() over
 * parent_. Filter strings come as alternating description and pattern fields separated by '|', and
 * QtNameFilters turns them into Qt's "Description (patterns)" form. File dialogs report the chosen
 * file with its filter numbered from 1. Message boxes use title_, or the application's display
 * name when title_ is empty.
 */
#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zyntra {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The single extension a filter's patterns name ("*.svg" gives "svg"), or
// empty for several or for wildcards ("*.*").
QString FilterSuffix(const std::string& filter, int index)
{
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    // Patterns sit at odd positions: with "SVG|*.svg|All|*.*", index 0 reads "*.svg" and gives
    // "svg", while index 1 reads "*.*", whose suffix "*" is rejected below.
    const int at = 2 * index + 1;
    if (index < 0 || at >= parts.size()) return {};
    const QString patterns = parts[at].trimmed();
    // A list such as "*.png;*.jpg" or "*.png *.jpg" names several extensions, so no single suffix
    // applies.
    if (!patterns.startsWith(QLatin1String("*.")) || patterns.contains(QLatin1Char(';')) ||
        patterns.contains(QLatin1Char(' ')))
        return {};
    const QString suffix = patterns.mid(2);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?'))) return {};
    return suffix;
}

} // namespace

QStringList QtNameFilters(const std::string& filter)
{
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    // Fields are taken in pairs, so a trailing description with no patterns field is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        // Qt separates the patterns of one filter with spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already shows its patterns, like "SVG (*.svg)", is kept as it is, so
        // the patterns are not added a second time.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            out << description;
        else
            out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out;
}

QString QtDefaultSuffix(const std::string& defaultExt)
{
    QString ext = Q(defaultExt).trimmed();
    // Strips any run of leading '*' and '.', so "*.svg", ".svg" and "svg" all give "svg".
    while (ext.startsWith(QLatin1Char('*')) || ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return ext;
}

QtDialogs::QtDialogs(QWidget* parent, QString title) : parent_(parent), title_(std::move(title)) {}

void QtDialogs::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, title_.isEmpty() ? QApplication::applicationDisplayName() : title_,
                    Q(text), QMessageBox::Ok, parent_);
    box.exec();
}

DialogAnswer QtDialogs::Confirm(const std::string& text)
{
    // Unlike the other boxes, this one always has the fixed title "Confirm".
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), Q(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Both Enter and Escape answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? DialogAnswer::Yes : DialogAnswer::No;
}

DialogAnswer QtDialogs::AskSaveDiscardCancel(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, title_.isEmpty() ? QApplication::applicationDisplayName() : title_,
                    Q(text), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
    // Each answer has its Alt key, as every button of the window has.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));
    // Enter saves: the safe answer is the one at hand.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return DialogAnswer::Save;
    case QMessageBox::Discard:
        return DialogAnswer::Discard;
    // Any other result, including closing the window, counts as Cancel.
    default:
        return DialogAnswer::Cancel;
    }
}

void QtDialogs::ShowError(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, title_.isEmpty() ? QApplication::applicationDisplayName() : title_,
                    Q(text), QMessageBox::Ok, parent_);
    box.exec();
}

namespace {

// Offers the filters with the one numbered from 1 (as the options count
// them) chosen; an index outside them chooses the first.
void ShowNameFilters(QFileDialog& dialog, const QStringList& filters, int filterIndex)
{
    if (filters.isEmpty()) return;
    dialog.setNameFilters(filters);
    // filterIndex 2 selects filters[1]; 0, a negative number or one past the end selects the first
    // filter.
    const int index = filterIndex - 1;
    dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
}

// The file the operator chose and its filter, numbered from 1.
SaveDialogResult RunFileDialog(QFileDialog& dialog, const QStringList& filters)
{
    SaveDialogResult result;
    // A cancelled dialog, or one that selected no file, returns the result untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return result;
    result.Accepted = true;
    result.FileName = dialog.selectedFiles().front().toStdString();
    // indexOf gives -1 when the selected filter is not in the list, for example when there are no
    // filters, and that is reported as filter 1.
    const int chosen = filters.indexOf(dialog.selectedNameFilter());
    result.FilterIndex = chosen >= 0 ? chosen + 1 : 1;
    return result;
}

} // namespace

SaveDialogResult QtDialogs::SaveFile(const SaveDialogOptions& options)
{
    QFileDialog dialog(parent_, Q(options.Title.empty() ? std::string("Save As") : options.Title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(options.Filter);
    ShowNameFilters(dialog, filters, options.FilterIndex);
    // As on the desktop, a name typed without an extension gets the one of
    // the chosen filter where that filter names one, else the default.
    const QString defaultSuffix = QtDefaultSuffix(options.DefaultExt);
    // With DefaultExt "svg", choosing "*.png" gives "png" and "*.*" gives "svg". When DefaultExt
    // is empty, no suffix is ever added, even if the filter names one.
    const auto suffixFor = [&](int index) {
        const QString suffix = FilterSuffix(options.Filter, index);
        return defaultSuffix.isEmpty() || suffix.isEmpty() ? defaultSuffix : suffix;
    };
    dialog.setDefaultSuffix(suffixFor(filters.indexOf(dialog.selectedNameFilter())));
    // Keeps the suffix in step while the operator switches filters. The lambda holds references to
    // locals, which stay valid because the dialog runs and is destroyed within this call.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(suffixFor(filters.indexOf(filter)));
    });
    if (!options.InitialDir.empty()) dialog.setDirectory(Q(options.InitialDir));
    if (!options.FileName.empty()) dialog.selectFile(Q(options.FileName));
    // The option is the opposite of OverwritePrompt, so Qt asks before replacing a file only when
    // OverwritePrompt is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.OverwritePrompt);

    return RunFileDialog(dialog, filters);
}

SaveDialogResult QtDialogs::OpenFile(const SaveDialogOptions& options)
{
    QFileDialog dialog(parent_, Q(options.Title.empty() ? std::string("Open") : options.Title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only one file that already exists can be accepted.
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(options.Filter);
    ShowNameFilters(dialog, filters, options.FilterIndex);
    if (!options.InitialDir.empty()) dialog.setDirectory(Q(options.InitialDir));
    if (!options.FileName.empty()) dialog.selectFile(Q(options.FileName));
    return RunFileDialog(dialog, filters);
}

DeviceDialogResult QtDialogs::ChooseDevice(const DeviceDialogOptions& options)
{
    QDialog dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("Serial device"));
    // Every widget and layout is parented to the dialog, which deletes them when it goes out of
    // scope.
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(
        options.Items.empty() ? QStringLiteral("No serial device was found. Connect the box's adapter and "
                                               "choose \"Device...\" again.")
                              : QStringLiteral("&Serial devices present:"),
        &dialog);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto* list = new QListWidget(&dialog);
    for (const std::string& item : options.Items)
        list->addItem(Q(item));
    // An out-of-range Selected leaves no row current, so OK stays disabled until the operator
    // picks one.
    if (options.Selected >= 0 && options.Selected < list->count()) list->setCurrentRow(options.Selected);
    prompt->setBuddy(list);
    // Widens the list to its widest entry plus 24 pixels.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 24);
    layout->addWidget(list);
    auto* ports = new QHBoxLayout;
    ports->addWidget(new QLabel(QStringLiteral("Use as:"), &dialog));
    auto* com1 = new QRadioButton(QStringLiteral("COM &1"), &dialog);
    auto* com2 = new QRadioButton(QStringLiteral("COM &2"), &dialog);
    (options.ComNumber == 2 ? com2 : com1)->setChecked(true);
    ports->addWidget(com1);
    ports->addWidget(com2);
    ports->addStretch();
    layout->addLayout(ports);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // OK is enabled only while a row is current; the connection below keeps it that way as the row
    // changes.
    ok->setEnabled(list->currentRow() >= 0);
    QObject::connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
    // Activating an entry, for example by double-clicking it, accepts the dialog at once.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    DeviceDialogResult result;
    // The row check also covers an empty list accepted by some other route.
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return result;
    result.Accepted = true;
    // Item is the index into options.Items, since the rows were added in that order.
    result.Item = list->currentRow();
    result.ComNumber = com2->isChecked() ? 2 : 1;
    return result;
}

} // namespace zyntra
