/*
 * Runs the start-up, builds the launcher, then enters Xt's event loop.
 */
#include "portdesk.h"

void portdesk_start(int *argc, char **argv);

int main(int argc, char **argv) {
    portdesk_start(&argc, argv);
    getLauncherContext(argc, argv);
    XtAppMainLoop(UxAppContext);
    return 0;
}
