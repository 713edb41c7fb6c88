#pragma once

namespace zorv {

// The columns of the console behind standard output; 0 when that is no console.
int ConsoleColumns();

// Gives a process without a console a new one, and its standard streams with it. Only Windows has that need.
void EnsureConsole();

}  // namespace zorv
