// CProxyDlg: the "Proxy Server" dialog. It edits whether requests go through a proxy, the proxy's
// address and port, and an account and password for it; Autoconfigure fills the address, port
// and use flag from the system's proxy settings without changing the connection manager's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"

class CProxyDlg : public CDialog
{
public:
    explicit CProxyDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

    // True when every byte of the address is a lower-case letter, a digit, '.' or '-'.
    static bool IsHostName(const std::string& address);

    std::string m_address;
    int m_useProxy = 0;
    int32_t m_port = 0;
    std::string m_account;
    std::string m_password;

protected:
    bool OnCommand(uint32_t id, int code) override;
    void OnOK() override;

private:
    void ApplyEnabling();
    void Autoconfigure();
};
