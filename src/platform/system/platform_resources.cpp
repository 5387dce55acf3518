#include "platform/system/platform_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitPlatformQrc() { Q_INIT_RESOURCE(platform); }

void InitPlatformResources() { InitPlatformQrc(); }
