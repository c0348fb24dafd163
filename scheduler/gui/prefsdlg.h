// The Preferences dialog (what to do when two runs need the same connection) and the About box.
#pragma once

#include <cstdint>

#include "platform/gui/dialog.h"

class CPreferencesDlg : public CDialog
{
public:
    explicit CPreferencesDlg(QWidget* parent = nullptr);
    void DoDataExchange(CDataExchange& dx) override;

    int m_conflictMode = 0; // the radio index is the ConflictMode
    uint32_t m_waitMinutes = 0;

protected:
    bool OnCommand(uint32_t id, int code) override;
};

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
