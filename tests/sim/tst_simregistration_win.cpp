// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// The simulator's self-registration, as regsvr32 runs it: into a scratch key
// that stands in for the user's and the machine's registry, so that nothing of
// the real registry changes.
#include "contract/gpiinterfaces.h"

#include <olectl.h>

#include <QtTest>

namespace {

const QString kScratch = QStringLiteral("Software\\GpiSimRegistrationTest");

QString classKey()
{
    wchar_t clsid[40] = {};
    StringFromGUID2(CLSID_GpiEnumerator, clsid, int(std::size(clsid)));
    return QStringLiteral("Software\\Classes\\CLSID\\") + QString::fromWCharArray(clsid);
}

// A value under a scratch key, or a null string.
QString value(HKEY root, const QString &key, const wchar_t *name)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof(data);
    if (RegGetValueW(root, reinterpret_cast<LPCWSTR>(key.utf16()), name, RRF_RT_REG_SZ, nullptr,
                     data, &size) != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(data, int(size / sizeof(wchar_t)) - 1);
}

} // namespace

class tst_SimRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kScratch.utf16()));
        QVERIFY(redirect(HKEY_CURRENT_USER, QStringLiteral("user"), &m_user));
        QVERIFY(redirect(HKEY_LOCAL_MACHINE, QStringLiteral("machine"), &m_machine));
    }
    void cleanup()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(m_user);
        RegCloseKey(m_machine);
        m_user = m_machine = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kScratch.utf16()));
    }

    void registersForUserAndMachine()
    {
        QCOMPARE(DllRegisterServer(), S_OK);
        wchar_t module[MAX_PATH] = {};
        GetModuleFileNameW(GetModuleHandleW(L"libgpisim.dll"), module, MAX_PATH);
        const QString server = classKey() + QStringLiteral("\\InprocServer32");
        for (HKEY root : {m_user, m_machine}) {
            QCOMPARE(value(root, server, nullptr), QString::fromWCharArray(module));
            QCOMPARE(value(root, server, L"ThreadingModel"), QStringLiteral("Both"));
        }

        QCOMPARE(DllUnregisterServer(), S_OK);
        for (HKEY root : {m_user, m_machine})
            QVERIFY(value(root, classKey(), nullptr).isNull());
        QCOMPARE(DllUnregisterServer(), S_OK); // nothing left to remove is no failure
    }

private:
    // Points a predefined key of this process at a scratch key, kept open.
    static bool redirect(HKEY predefined, const QString &name, HKEY *scratch)
    {
        const QString path = kScratch + '\\' + name;
        return RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(path.utf16()), 0,
                               nullptr, 0, KEY_ALL_ACCESS, nullptr, scratch,
                               nullptr) == ERROR_SUCCESS &&
               RegOverridePredefKey(predefined, *scratch) == ERROR_SUCCESS;
    }

    HKEY m_user = nullptr;
    HKEY m_machine = nullptr;
};

QTEST_GUILESS_MAIN(tst_SimRegistration)
#include "tst_simregistration_win.moc"
