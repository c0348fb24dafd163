// CConnectionsDlg: the "Connections" dialog (template 144), where the user chooses between the
// default Internet connection and a dial-up entry of the phone book, with the entry's account,
// password, number and redials, and when the program hangs up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"

class CConnectionsDlg : public CDialog
{
public:
    explicit CConnectionsDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

    static constexpr size_t MAX_TEXT = 40;

    std::string m_account;
    int m_disconnectMode = 0; // 0 never, 1 when a project completes or is stopped, 2 at exit
    std::string m_entry;      // the entry chosen
    std::string m_number;
    int m_hangUpOthers = 0;
    std::string m_password;
    int m_connection = 0; // 0 the default connection, 1 the entry
    int32_t m_retries = 0;
    int m_autoReconnect = 0;
    int m_confirmDisconnect = 0;
    std::string m_presetEntry; // selected in the list when it is there

protected:
    bool OnCommand(uint32_t id, int code) override;

private:
    void ApplyEnabling();
};
