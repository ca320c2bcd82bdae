#include "NamedMutex.h"

namespace orlin {

NamedMutex::NamedMutex(const QString &name) : memory_(name)
{
    // Create it, or open the one another copy made; either way it stays
    // while any copy holds it.
    if (!memory_.create(1))
        memory_.attach();
}

NamedMutex::~NamedMutex()
{
    if (memory_.isAttached())
        memory_.detach();
}

bool NamedMutex::exists(const QString &name)
{
    QSharedMemory probe(name);
    if (!probe.attach(QSharedMemory::ReadOnly))
        return false;
    probe.detach();
    return true;
}

}  // namespace orlin
