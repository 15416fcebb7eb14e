// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

// Makes the simulator the GPI server that CoCreateInstance finds in this
// process, before any that GPI_INPROC_SERVERS or the registry names, with no
// environment variable: the QML module keeps one per engine, an application's
// C++ test may keep its own.
#pragma once

#include "gpisimglobal.h"

#include <QObject>

class GPISIM_EXPORT GpiSimulatorRegistration : public QObject
{
    Q_OBJECT

public:
    // Registers the class factory in the multithreaded apartment, where the
    // plug-in finds it from its pool's threads (Windows keeps a registration
    // per apartment). Nothing is registered when another copy of the library
    // serves the process.
    explicit GpiSimulatorRegistration(QObject *parent = nullptr);
    // Revokes it; to be destroyed on the thread that made it. Server objects
    // already handed out keep working: the factory and the GPIs outlive it.
    ~GpiSimulatorRegistration() override;

    bool isRegistered() const { return m_cookie != 0; }

private:
    bool m_comInitialized = false;
    quint32 m_cookie = 0; // the DWORD cookie of CoRegisterClassObject
};
