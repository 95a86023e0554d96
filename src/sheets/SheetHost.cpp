/*
 * Keeps the one service table, made empty on first use.
 */
#include "sheets/SheetHost.h"

#include "sheets/GridWebFetcher.h"

SheetHost& sheetHost()
{
    static SheetHost host;
    return host;
}
