// Stand-in for the explosion maker's table of kinds.
#include "effects/qxSharedEffects.h"

void LoadExplosionKinds(qxEntityManager&)
{
}

