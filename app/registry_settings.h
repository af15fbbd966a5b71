#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QSettings;

// The user's choices: named strings and 32-bit numbers in QSettings (on Linux
// ~/.config/Tools/Vaultpeek.conf).
class RegistrySettings {
public:
    RegistrySettings();
    ~RegistrySettings();

    // True when the store could be opened.
    bool Open(const std::string& organisation, const std::string& application);
    // The default when the value is missing, is a number or does not fit in 260 bytes.
    std::string ReadString(const std::string& name, const std::string& fallback) const;
    // The default when the value is missing or is not a 32-bit number.
    uint32_t ReadDword(const std::string& name, uint32_t fallback) const;
    bool WriteString(const std::string& name, const std::string& text);
    bool WriteDword(const std::string& name, uint32_t value);
    // Writes what is pending and closes the store.
    void Close();

private:
    std::unique_ptr<QSettings> store;
};
