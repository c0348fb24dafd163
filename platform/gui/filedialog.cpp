/*
 * Asks the user for one file to open or save and hands the answer back as bytes. The object's
 * fields are copied into a QFileDialog that lives for one DoModal call; paths pass through Qt's
 * file-name encoding, while filter and extension texts are decoded for display. One string shared
 * by the whole process remembers where the last dialog was left, whichever object ran it. The
 * public fields have to be set before DoModal, and the path is to be read after IDOK.
 */
#include "platform/gui/filedialog.h"

#include <QFile>
#include <QFileDialog>

#include "platform/gui/guitext.h"
#include "platform/gui/modal.h"
#include "platform/gui/resource.h"

namespace
{

std::string& LastFolderSetting()
{
    static std::string folder;
    return folder;
}

QString FromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToPath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// "A (*.a)|*.a|B|*.b;*.c||" into Qt's "A (*.a);;B (*.b *.c)".
QStringList NameFilters(const std::string& filter)
{
    QStringList filters;
    const QStringList parts = BytesToDisplay(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // The double bar at the end gives empty parts, and the first empty name ends the list. "A
        // (*.a)|*.a|B|*.b;*.c||" splits into six parts, so the loop stops at i = 4 with two
        // filters.
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        // The name's own bracket goes, since the patterns are appended in brackets below and would
        // otherwise show twice.
        if (paren >= 0)
            name = name.left(paren).trimmed();
        filters.append(name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

} // namespace

CFileDialog::CFileDialog(bool open, const char* defaultExtension, const char* fileName, const char* filter,
                         QWidget* parent)
    : m_open(open), m_defaultExtension(defaultExtension ? defaultExtension : ""), m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""), m_parent(parent)
{
}

std::string CFileDialog::LastFolder()
{
    return LastFolderSetting();
}

int CFileDialog::DoModal()
{
    QFileDialog dialog(m_parent ? m_parent : ModalParent());
    dialog.setObjectName(QStringLiteral("filedialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !m_overwritePrompt);
    if (!m_title.isEmpty())
        dialog.setWindowTitle(m_title);
    const QStringList filters = NameFilters(m_filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (!m_defaultExtension.empty())
        dialog.setDefaultSuffix(BytesToDisplay(m_defaultExtension));
    const std::string folder = !m_initialFolder.empty() ? m_initialFolder : LastFolderSetting();
    if (!folder.empty())
        dialog.setDirectory(FromPath(folder));
    if (!m_fileName.empty())
        dialog.selectFile(FromPath(m_fileName));
    const int result = RunModal(&dialog);
    // Stored before the result is looked at, so a cancelled dialog also moves the start folder of
    // the next one.
    LastFolderSetting() = ToPath(dialog.directory().absolutePath());
    // On cancel m_path keeps what an earlier run gave it.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_path = ToPath(dialog.selectedFiles().first());
    return IDOK;
}
