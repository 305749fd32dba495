// qxContactJoint: the record of one contact joint made by a collision pass; each world pools them and reuses
// them every step.
#pragma once

#include "physics/qxJoint.h"

class qxContactJoint : public qxJoint
{
};
