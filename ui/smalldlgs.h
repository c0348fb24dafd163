// Three dialogs that need no project: About (the picture with the version drawn over it),
// Technical Support (the maker's support page and mail address, the version and this system's
// facts) and Free Space Limit (the megabytes of free disk space below which a run stops).
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "ui/dib.h"

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
    bool OnInitDialog() override;

    // The version text's place on the picture.
    static constexpr int VERSION_X = 240;
    static constexpr int VERSION_Y = 70;
    const CPalette& Palette() const { return m_palette; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const BYTE* m_bitmap = nullptr; // bitmap 150
    size_t m_bitmapSize = 0;
    CPalette m_palette;
};

class CTechSupportDlg : public CDialog
{
public:
    explicit CTechSupportDlg(QWidget* parent = nullptr);
    bool OnInitDialog() override;

    // The system the program runs on, as a support request should name it.
    static QString SystemFacts();

protected:
    bool OnCommand(uint32_t id, int code) override;
};

class CFreeSpaceDlg : public CDialog
{
public:
    explicit CFreeSpaceDlg(QWidget* parent = nullptr);
    void DoDataExchange(CDataExchange& dx) override;

    int32_t m_freeSpaceMB = 0; // 0: no check
};
