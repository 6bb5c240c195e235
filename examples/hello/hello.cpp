// hello: the smallest door worth writing. It greets the caller by name,
// asks one question, shows a display file page by page, and leaves a line
// in the BBS's log. Read it top to bottom; each step names the service.
#include <moki/door.h>

#include <string>

namespace {

void Hello(moki::Door& door) {
  // 1. Take the call over from the BBS: RemoteAccess, or a BBS that writes
  //    DOOR32.SYS, DOOR.SYS or DORINFO1.DEF (named on the command line or
  //    in the node directory). Until this call nothing reaches the caller:
  //    output goes to the sysop's screen only.
  door.AddDropFileTypes(door.DropFileArgument());
  door.StartSession();

  // 2. Tell the other nodes' who's-online list what this caller is doing.
  door.SetUserDoes("Saying hello");

  // 3. Text goes to the caller and to the sysop's screen at once. ^F W
  //    (the bytes 6 and 'W') is the caller's first name: the runtime puts
  //    it in on the way out, in the caller's own terminal emulation.
  door.SetForeground(14);  // yellow
  door.WriteLine("Hello, \x06W! Welcome to the hello door.");
  door.SetForeground(7);  // grey again

  // 4. Ask a question. ReadLine echoes at both ends and ends at Enter; the
  //    sysop may type the answer too.
  door.Write("What is your favourite colour? ");
  const std::string answer = door.ReadLine();
  // What the caller typed is written back with Verbatim, so that a grave
  // accent in it shows as one instead of starting a code.
  door.WriteLine(answer.empty() ? "No colour at all? Fair enough."
                                : moki::Door::Verbatim(answer) + " it is.");

  // 5. A display file: HELLO.ANS for an ANSI caller, HELLO.ASC for any,
  //    looked for beside the door and in the BBS's text directories. It
  //    stops at each screenful with the More prompt; S stops it.
  if (door.ShowDisplayFile("HELLO") == moki::Door::kDisplayNotFound)
    door.WriteLine("(The sysop has not put up a HELLO display file.)");

  // 6. A line in the BBS's log, for the sysop to read later.
  door.WriteLog("Hello door: favourite colour " + answer);

  door.Write("Press any key to go back to the BBS.");
  door.GetKey();
  // 7. Returning ends the door normally: the runtime writes the session
  //    back (time used, and so on) and the BBS takes the caller again.
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and the drop-file argument are answered from this.
  static constexpr moki::DoorInfo kInfo{"hello", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, Hello);
}
