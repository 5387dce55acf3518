#pragma once
// The platform's compiled-in resources (cursor images) live in a static library, whose
// resource initialiser the linker drops unless something calls it.
void InitPlatformResources();
