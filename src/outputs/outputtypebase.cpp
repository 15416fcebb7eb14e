#include "outputs/outputtypebase.h"

#include "defaults/gpidefaultouptut.h"

#include <QMutexLocker>

CGPIOutputTypeBase::CGPIOutputTypeBase(QObject *parent, GpiType type) : CGPIBase(parent, type)
{
    bindCreation([this](const QString &name) { return CGPIOutputTypeBase::initGpi(name); });
}

CGPIOutputTypeBase::~CGPIOutputTypeBase()
{
    waitForCreation();
    if (m_output)
        m_output->Release();
}

int CGPIOutputTypeBase::state() const
{
    QMutexLocker lock(&m_mutex);
    int current = 0;
    if (m_output)
        m_output->GetState(&current);
    return current;
}

void CGPIOutputTypeBase::setState(const int &state)
{
    QMutexLocker lock(&m_mutex);
    if (!m_output)
        return;
    int current = 0;
    m_output->GetState(&current);
    if (state == current)
        return;
    m_output->SetState(state);
    emit stateChanged();
}

QString CGPIOutputTypeBase::initGpi(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Carried over so that a rename never changes what `state` reads.
    int saved = 0;
    if (m_output)
        m_output->GetState(&saved);

    if (!name.isEmpty())
        lookupInterface(name, IID_IVelOutputGPI, m_output);

    if (!m_output) {
        void *fallback = nullptr;
        if (SUCCEEDED(CGPIDefaultOuptut::Create(nullptr, &fallback)))
            m_output = static_cast<IVelOutputGPI *>(fallback);
    }

    setState(saved);
    return name;
}

CGPIOutputCommand::CGPIOutputCommand(QObject *parent)
    : CGPIOutputTypeBase(parent, GPIT_OutputCommand)
{}

CGPIOutputCommand::~CGPIOutputCommand()
{
    waitForCreation();
}

CGPIInputCommand::CGPIInputCommand(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_InputCommand)
{}

CGPIInputCommand::~CGPIInputCommand()
{
    waitForCreation();
}

CGPIAutoDetect::CGPIAutoDetect(QObject *parent) : CGPIOutputTypeBase(parent, GPIT_AutoDetect) {}

CGPIAutoDetect::~CGPIAutoDetect()
{
    waitForCreation();
}
