# pyftpdlib for the FTP tests: one user with a password (and anonymous) on 127.0.0.1, read-only,
# with a greeting long enough to be sent as a multi-line reply.
# Usage: pyftpserver.py PORT ROOT USER PASSWORD
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    authorizer.add_anonymous(root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "quarn test server ready; " + "this greeting is long on purpose " * 3
    server = FTPServer(("127.0.0.1", port), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
