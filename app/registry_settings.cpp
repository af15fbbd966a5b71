/*
 * Wraps one QSettings store and puts checked reads over its loose typing. Open must succeed first:
 * without a store, reads return the fallback and writes return false. A number written in this
 * session comes back as a number, but one read from the settings file comes back as text, so
 * ReadNumber accepts both.
 */
#include "app/registry_settings.h"

#include "foundation/bounded_string.h"

#include <QSettings>

namespace {

bool IsNumberType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The settings file keeps no types, so a number is a value made of decimal digits alone.
bool ReadNumber(const QVariant& value, uint32_t& number)
{
    if (IsNumberType(value)) {
        bool fits = false;
        number = value.toUInt(&fits);
        return fits;
    }
    // A missing value is an invalid QVariant and is turned away here.
    if (value.typeId() != QMetaType::QString)
        return false;
    QString text = value.toString();
    if (text.isEmpty())
        return false;
    // toUInt alone would also take a sign or leading spaces, as in "+5".
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Digits alone can still be too large: "4294967295" is read, "4294967296" is refused.
    bool fits = false;
    number = text.toUInt(&fits);
    return fits;
}

} // namespace

RegistrySettings::RegistrySettings() = default;

RegistrySettings::~RegistrySettings() = default;

bool RegistrySettings::Open(const std::string& organisation, const std::string& application)
{
    store = std::make_unique<QSettings>(QString::fromStdString(organisation), QString::fromStdString(application));
    if (store->status() != QSettings::NoError) {
        store.reset();
        return false;
    }
    return true;
}

std::string RegistrySettings::ReadString(const std::string& name, const std::string& fallback) const
{
    if (!store)
        return fallback;
    QVariant value = store->value(QString::fromStdString(name));
    if (value.typeId() != QMetaType::QString)
        return fallback;
    std::string text = value.toString().toStdString();
    // The length is counted in UTF-8 bytes and must stay below the capacity, which leaves room for
    // a terminating zero.
    return text.size() < PATH_CAPACITY ? text : fallback;
}

uint32_t RegistrySettings::ReadDword(const std::string& name, uint32_t fallback) const
{
    uint32_t number = 0;
    if (!store || !ReadNumber(store->value(QString::fromStdString(name)), number))
        return fallback;
    return number;
}

bool RegistrySettings::WriteString(const std::string& name, const std::string& text)
{
    if (!store)
        return false;
    store->setValue(QString::fromStdString(name), QString::fromStdString(text));
    // True says only that QSettings was given the value; it may reach the disk later.
    return true;
}

bool RegistrySettings::WriteDword(const std::string& name, uint32_t value)
{
    if (!store)
        return false;
    store->setValue(QString::fromStdString(name), value);
    return true;
}

void RegistrySettings::Close()
{
    if (store)
        store->sync();
    store.reset();
}
