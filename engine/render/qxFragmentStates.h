// The fixed states of a material fragment sent to the device in the order the material system has always
// used, in the Direct3D 9 numbering the device translates.
#pragma once

class qxVideoBackend;
struct qxShaderFragment;

void ApplyFragmentStates(const qxShaderFragment& fragment, qxVideoBackend& backend);
