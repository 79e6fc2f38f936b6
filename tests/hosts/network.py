"""A network of test hosts: each host its own namespaces and address on one
bridge, with /etc/hosts naming them all; optionally sshd on each, reached
with keys and a known-hosts file made here, and adm installed on its path.

    with Network(["h1", "h2"], sshd=True) as net:
        result = net.run("h1", ["adm", "run", "--host", "h2", "query_nodename"])

The bridge and the hosts' network namespaces live in namespaces of their
own ("ip netns"), so the machine's network is never touched; all of it is
removed again on close.
"""
import json
import os
import shutil
import subprocess
import tempfile

from harness import BUILD, TESTHOST, TOP

HOSTCTL = os.path.join(TOP, "tests", "hosts", "hostctl.py")
SUBNET = "192.0.2."


def ip(*args):
    subprocess.run(["ip", *args], check=True, capture_output=True)


class Result:
    def __init__(self, answer):
        self.exit = answer["exit"]
        self.stdout = answer["stdout"]
        self.stderr = answer["stderr"]

    @property
    def json(self):
        return json.loads(self.stdout)


class Network:
    def __init__(self, names, sshd=False, refuse_login=(), without_adm=(), classpath=(), extra_hosts=(),
                 private_dev=()):
        """NAMES: the hosts, addresses 192.0.2.11 onwards in that order.
        REFUSE_LOGIN: hosts whose sshd accepts no key of ours. WITHOUT_ADM:
        hosts that have no adm installed. CLASSPATH: class directories the
        installed adm is given besides the build tree's own. EXTRA_HOSTS:
        (address, name) pairs /etc/hosts names too, for hosts that are not
        there. PRIVATE_DEV: hosts with a /dev of their own, where device
        nodes can be made."""
        self.names = list(names)
        self.extra_hosts = list(extra_hosts)
        self.private_dev = set(private_dev)
        self.addresses = {n: SUBNET + str(11 + k) for k, n in enumerate(self.names)}
        self.tag = "admnet%d" % os.getpid()
        self.tmp = tempfile.mkdtemp(prefix="admnet.")
        self.hosts, self.namespaces = {}, []
        try:
            self._make_network()
            for name in self.names:
                self._start_host(name)
            self._install_adm(classpath, set(without_adm))
            if sshd:
                self._start_sshd(set(refuse_login))
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _make_network(self):
        bridge_ns = self.tag + "-br"
        ip("netns", "add", bridge_ns)
        self.namespaces.append(bridge_ns)
        ip("-n", bridge_ns, "link", "add", "br0", "type", "bridge")
        ip("-n", bridge_ns, "link", "set", "br0", "up")
        for k, name in enumerate(self.names):
            ns = "%s-%d" % (self.tag, k)
            ip("netns", "add", ns)
            self.namespaces.append(ns)
            ip("link", "add", "eth0", "netns", ns, "type", "veth", "peer", "name", "p%d" % k, "netns", bridge_ns)
            ip("-n", bridge_ns, "link", "set", "p%d" % k, "master", "br0", "up")
            ip("-n", ns, "addr", "add", self.addresses[name] + "/24", "dev", "eth0")
            ip("-n", ns, "link", "set", "eth0", "up")
            ip("-n", ns, "link", "set", "lo", "up")

    def _start_host(self, name):
        ns = "%s-%d" % (self.tag, self.names.index(name))
        opts = ["--hostname", name, "--netns", ns, "--bind", self.tmp]
        opts += ["--private-dev"] if name in self.private_dev else []
        if not os.path.realpath(BUILD).startswith(os.path.realpath(TOP) + os.sep):
            opts += ["--bind", BUILD]
        self.hosts[name] = subprocess.Popen([TESTHOST, *opts, "--", "python3", HOSTCTL], stdin=subprocess.PIPE,
                                            stdout=subprocess.PIPE, text=True, cwd="/")
        hosts = "127.0.0.1 localhost\n" + "".join("%s %s\n" % (a, n) for n, a in self.addresses.items())
        hosts += "".join("%s %s\n" % pair for pair in self.extra_hosts)
        # A plain root shell: bash run by sshd reads ~/.bashrc, and this
        # machine's sets up developer tools that take a fifth of a second.
        self.write(name, {"/etc/hosts": {"content": hosts}, "/etc/hostname": {"content": name + "\n"},
                          "/root/.bashrc": {"content": "# root's shell on a test host\n"}})

    def _install_adm(self, classpath, without_adm):
        # adm on the path of every host, as an installed one would be, with
        # the build tree's methods (and any test classes asked for).
        dirs = ":".join([os.path.join(BUILD, "classes"), *classpath])
        wrapper = "#!/bin/sh\nADM_CLASSPATH='%s' exec '%s' \"$@\"\n" % (dirs, os.path.join(BUILD, "bin", "adm"))
        for name in self.names:
            if name not in without_adm:
                self.write(name, {"/usr/local/bin/adm": {"content": wrapper, "mode": "755"}})

    def _start_sshd(self, refuse_login):
        def keygen(path):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)
            with open(path) as f, open(path + ".pub") as g:
                return f.read(), g.read()
        client_key, client_pub = keygen(os.path.join(self.tmp, "client"))
        known = []
        host_keys = {}
        for name in self.names:
            host_keys[name] = keygen(os.path.join(self.tmp, "host-" + name))
            known.append("%s,%s %s" % (name, self.addresses[name], " ".join(host_keys[name][1].split()[:2])))
        for name in self.names:
            key, pub = host_keys[name]
            self.write(name, {
                "/etc/ssh/adm_test_host_key": {"content": key, "mode": "600"},
                "/root/.ssh/id_ed25519": {"content": client_key, "mode": "600"},
                "/root/.ssh/id_ed25519.pub": {"content": client_pub},
                "/root/.ssh/known_hosts": {"content": "\n".join(known) + "\n"},
                "/root/.ssh/authorized_keys": {"content": "" if name in refuse_login else client_pub,
                                               "mode": "600"},
            })
            self.request(name, {"argv": ["mkdir", "-p", "-m", "755", "/run/sshd"]})
            self.request(name, {"background": True, "argv": [
                "/usr/sbin/sshd", "-D", "-e", "-f", "/dev/null",
                "-o", "ListenAddress=" + self.addresses[name], "-o", "HostKey=/etc/ssh/adm_test_host_key",
                "-o", "PermitRootLogin=prohibit-password", "-o", "UsePAM=no", "-o", "StrictModes=no",
                "-o", "PasswordAuthentication=no", "-o", "KbdInteractiveAuthentication=no"]})
        for name in self.names:
            if not self.request(name, {"wait_port": [self.addresses[name], 22]})["ok"]:
                raise RuntimeError("sshd did not start on " + name)

    def request(self, name, req):
        proc = self.hosts[name]
        proc.stdin.write(json.dumps(req) + "\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("test host %s ended" % name)
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("test host %s: %s" % (name, answer["error"]))
        return answer

    def write(self, name, files):
        self.request(name, {"files": files})

    def run(self, name, argv, env=None, input=""):
        """Runs ARGV on host NAME and waits for it."""
        return Result(self.request(name, {"argv": list(argv), "env": env or {}, "input": input}))

    def close(self):
        for proc in self.hosts.values():
            try:
                proc.stdin.close()
            except OSError:
                pass
        for proc in self.hosts.values():
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.hosts = {}
        for ns in reversed(self.namespaces):
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)
        self.namespaces = []
        shutil.rmtree(self.tmp, ignore_errors=True)
