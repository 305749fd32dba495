// CreateVideoDevice for the program: the headless device until the OpenGL device is built in, which brings
// its own factory and replaces this file.
#include "qxNullVideoDevice.h"

qxVideoDevice* CreateVideoDevice()
{
    return new qxNullVideoDevice();
}
