/*
 * Starts up the launcher; on success, runs the entry script.
 */
#include "launcher/startup.h"

int main(int argc, char** argv) {
  int status = qorl::bootstrap_launcher();
  if (status != qorl::kStatusOk) return status;
  return qorl::run_entry_script(argc, argv);
}
