// The files compiled into the core library (seed files of a new program folder, the command tips).
// A static library's resources must be registered by hand before the first use.

#include "app/resources.h"

#include <QtGlobal>

static void registerCoreResources() { Q_INIT_RESOURCE(core); }

namespace kalviren::app {

void ensureCoreResources() {
    static const bool done = [] {
        registerCoreResources();
        return true;
    }();
    (void)done;
}

}  // namespace kalviren::app
