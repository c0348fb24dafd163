// A scripted FTP server on 127.0.0.1 for what real servers will not do on demand: greetings
// split across writes, chosen replies per command, a PASV reply naming a foreign address. It
// records every byte of every command it receives. Its waits are bounded (10 s for a command).
#pragma once

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "tests/support/servers.h"

namespace quarntest
{

// A scripted FTP server for what real servers will not do on demand. It records every byte of
// every command it receives.
class FakeFtpServer
{
public:
    static std::uint32_t Loopback() { return MakeIPv4(127, 0, 0, 1); }

    std::vector<std::string> greeting = {"220 fake ready\r\n"};
    std::map<std::string, std::string> replies; // by verb; "@P1@,@P2@" in PASV's is the data port
    std::string retrData = "file data";
    std::string listData = "-rw-r--r-- 1 0 0 9 Jan 1 00:00 a.txt\r\n";
    bool closeAfterGreeting = false;

    ~FakeFtpServer()
    {
        m_wake.Wake();
        if (m_thread.joinable())
            m_thread.join();
    }

    bool Start()
    {
        m_listen.SetWakeEvent(&m_wake);
        std::uint16_t port = 0;
        if (!m_listen.Listen(Loopback(), 0) || !m_listen.GetLocalAddress(nullptr, &port))
            return false;
        m_port = port;
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(m_port) + path; }
    // Waits for the session's end (the client closed); then the record is complete.
    std::string Commands()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_commands;
    }
    bool CommandBeforeGreetingEnded() const { return m_early; }

private:
    void Send(CSocket& s, const std::string& text) { s.SendAll(text.data(), text.size(), 5000); }

    std::string Reply(const std::string& verb, const char* fallback)
    {
        auto it = replies.find(verb);
        return it == replies.end() ? std::string(fallback) : it->second;
    }

    void Run()
    {
        CSocket ctrl;
        if (m_listen.Accept(ctrl, 10000) != 0)
            return;
        for (size_t i = 0; i < greeting.size(); ++i) {
            Send(ctrl, greeting[i]);
            if (i + 1 < greeting.size()) {
                // Nothing may arrive before the greeting is complete.
                char c;
                if (ctrl.Receive(&c, 1, 150) > 0) {
                    m_early = true;
                    m_commands += c;
                }
            }
        }
        if (closeAfterGreeting)
            return;
        CSocket dataListen;
        dataListen.SetWakeEvent(&m_wake);
        std::string pending;
        for (int lines = 0; lines < 50;) {
            size_t end = pending.find('\n');
            if (end == std::string::npos) {
                char buf[512];
                long n = ctrl.Receive(buf, sizeof buf, 10000);
                if (n <= 0)
                    return;
                pending.append(buf, static_cast<size_t>(n));
                m_commands.append(buf, static_cast<size_t>(n));
                continue;
            }
            ++lines;
            const std::string line = pending.substr(0, end + 1);
            pending.erase(0, end + 1);
            const std::string verb = line.substr(0, line.find_first_of(" \r\n"));
            if (verb == "PASV") {
                std::uint16_t port = 0;
                dataListen.Close();
                dataListen.Listen(Loopback(), 0);
                dataListen.GetLocalAddress(nullptr, &port);
                Send(ctrl, Substitute(Reply(verb, "227 Entering Passive Mode (10,0,0,5,@P1@,@P2@)\r\n"),
                                      {{"P1", std::to_string(port / 256)}, {"P2", std::to_string(port % 256)}}));
            } else if (verb == "RETR" || verb == "LIST") {
                const std::string reply = Reply(verb, "150 here it comes\r\n");
                Send(ctrl, reply);
                if (reply[0] == '1') {
                    CSocket data;
                    if (dataListen.Accept(data, 5000) == 0) {
                        Send(data, verb == "RETR" ? retrData : listData);
                        data.Close();
                    }
                    Send(ctrl, "226 done\r\n");
                }
            } else {
                Send(ctrl, Reply(verb, "200 ok\r\n"));
            }
        }
    }

    CWakeEvent m_wake;
    CSocket m_listen;
    int m_port = 0;
    std::thread m_thread;
    std::string m_commands;
    bool m_early = false;
};

} // namespace quarntest
