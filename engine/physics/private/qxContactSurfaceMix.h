// How the world turns the two sides' surfaces of a contact into the library's contact record. Internal to
// the physics layer.
#pragma once

#include <ode/ode.h>

struct qxContactSurface;

// Mixes two sides' surfaces into the contact: mu is the product; the first friction direction set (A's,
// else B's) is used; slip, soft ERP and soft CFM are sums used when above 0; bounce likewise, with the
// product of the bounce velocities. A second friction coefficient is never used.
void MixContactSurface(dContact& contact, const qxContactSurface& a, const qxContactSurface& b);
