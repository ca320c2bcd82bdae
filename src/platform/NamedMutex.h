#pragma once

#include <QSharedMemory>
#include <QString>

namespace orlin {

// A named system object held for as long as this object lives, which other
// processes can find by its name (installers and updaters look for it to
// tell whether the program is running). A second copy of the program opens
// the same object and runs just like the first; nothing is refused.
class NamedMutex {
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();

    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // True when this process holds the object (created it or opened it).
    bool isHeld() const { return memory_.isAttached(); }

    // True when some process holds an object of that name.
    static bool exists(const QString &name);

private:
    QSharedMemory memory_;
};

}  // namespace orlin
