/*
 * Hands every caller the same MapRoots, built on first use.
 */
#include "model/map_roots.h"

MapRoots& CurrentMapRoots()
{
    static MapRoots roots;
    return roots;
}
