/*
 * Gives the program folder its one definition, shared by its users.
 */
#include "app/configs.h"

std::string AppFolder;
