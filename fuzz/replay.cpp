// fuzz_replay SEEDS: gives each file of SEEDS/NAME/ to the target of that name.
#include <iostream>

#include "platform/files.h"
#include "target.h"

int main(int count, char** arguments) {
  using namespace zorv;
  if (count != 2) return 2;
  for (const TFolderEntry& target : ListFolder(arguments[1])) {
    const std::string folder = std::string(arguments[1]) + '/' + target.name;
    for (const TFolderEntry& seed : ListFolder(folder)) {
      std::cout << target.name << '/' << seed.name << std::endl;
      fuzz::Run(fuzz::FindTarget(target.name), FileToString(folder + '/' + seed.name));
    }
  }
}
