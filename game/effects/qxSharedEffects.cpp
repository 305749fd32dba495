// Stand-ins for the effects' shared objects.
#include "effects/qxSharedEffects.h"

void LoadExplosionKinds(qxEntityManager&)
{
}

