// The open and save file dialogs. Filters are given in the classic form
// "Name (*.x)|*.x|All Files (*.*)|*.*||"; paths are bytes. The dialog starts in the given
// folder, else where the last file dialog of the process was left.
#pragma once

#include <QString>

#include <string>

class QWidget;

class CFileDialog
{
public:
    CFileDialog(bool open, const char* defaultExtension, const char* fileName, const char* filter,
                QWidget* parent = nullptr);

    QString m_title;
    std::string m_initialFolder;
    bool m_overwritePrompt = true;

    // IDOK or IDCANCEL.
    int DoModal();
    const std::string& GetPathName() const { return m_path; }

    // The folder the last dialog was left in (empty before the first).
    static std::string LastFolder();

private:
    bool m_open;
    std::string m_defaultExtension;
    std::string m_fileName;
    std::string m_filter;
    QWidget* m_parent;
    std::string m_path;
};
