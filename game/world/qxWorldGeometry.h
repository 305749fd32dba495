// Stand-in for the world geometry, until the world file's collision and render geometry are built: the
// world holds none until its first loading step makes one, so nothing calls it yet.
#pragma once

class qxWorldGeometry
{
  public:
    // Sends the contact forces gathered during the fixed steps to the objects hit.
    void FlushForces() {}
};
