// Points XDG_CONFIG_HOME at a fresh folder (not yet made) for the life of the object, so that each
// registry test starts from an empty store.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/testenv.h"

class PrivateConfig
{
public:
    PrivateConfig() : m_config(m_tmp.File("config"))
    {
        const char* old = getenv("XDG_CONFIG_HOME");
        m_old = old ? old : "";
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    ~PrivateConfig() { setenv("XDG_CONFIG_HOME", m_old.c_str(), 1); }
    PrivateConfig(const PrivateConfig&) = delete;
    PrivateConfig& operator=(const PrivateConfig&) = delete;

    const std::string& Folder() const { return m_config; }
    std::string Store() const { return m_config + "/quarn/registry"; }

private:
    quarntest::TempDir m_tmp;
    std::string m_config;
    std::string m_old;
};
