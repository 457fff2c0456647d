#pragma once
// Registers the files compiled into the core library; safe to call any number of times.

namespace kalviren::app {
void ensureCoreResources();
}
