# Sourced: a PostgreSQL server of one's own, below a directory, on 127.0.0.1.

# The server refuses to run as root: then it runs as the user that its package made.
qv_as_postgres() {
    if ((EUID == 0)); then
        setpriv --reuid=postgres --regid=postgres --clear-groups -- "$@"
    else
        "$@"
    fi
}

qv_postgres_program() {
    local program
    program=$(find /usr/lib/postgresql/*/bin -name "$1" 2>/dev/null | sort -V | tail -1)
    [[ -n $program ]] || { echo "PostgreSQL is not installed" >&2 && return 1; }
    echo "$program"
}

# qv_kill PID: as kill -9, and returns when its files and ports are free. What nobody reaps stays on as
# a name.
qv_kill() {
    local pid=$1 state tries=600
    kill -9 "$pid" || return 1
    while read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat" &&
        { [[ $state != Z ]] || compgen -G "/proc/$pid/task/*" | grep -qv "/$pid\$"; }; do
        ((--tries > 0)) || { echo "process $pid does not end" >&2 && return 1; }
        sleep 0.1
    done
}

# Who uses which port, as links to their directories.
qv_ports=${TMPDIR:-/tmp}/qv-ports-$EUID

# qv_free_port DIRECTORY: a port that nobody listens on. It is kept, whether its server runs or not, until
# the directory is removed.
qv_free_port() {
    local directory port tries=10000
    directory=$(realpath "$1")
    qv_forget_ports || return 1
    while ((--tries > 0)); do
        port=$((20000 + RANDOM % 12000))
        # Whoever leaves last removes it: it may have to be made anew.
        mkdir -p "$qv_ports" && qv_check_ports || return 1
        ln -sT "$directory" "$qv_ports/$port" 2>/dev/null || continue
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port" && return 0; }
    done
    echo "no port between 20000 and 32000 is free, see $qv_ports" >&2
    return 1
}

# Where everybody may write, the name may be another user's.
qv_check_ports() {
    [[ ! -e $qv_ports && ! -L $qv_ports ]] ||
        [[ ! -L $qv_ports && -O $qv_ports && -d $qv_ports && -w $qv_ports ]] ||
        { echo "$qv_ports is no directory of this user's: remove it, or set TMPDIR" >&2 && return 1; }
}

# Those whose directories have been removed.
qv_forget_ports() {
    local link
    qv_check_ports || return 1
    for link in "$qv_ports"/*; do
        [[ -e $link ]] || rm -f "$link"
    done
    rmdir "$qv_ports" 2>/dev/null || true
}

# qv_make_postgres DIRECTORY: makes a cluster with a database qv that is owned by the user qv.
# QV_POSTGRES_SETTINGS may have lines for its configuration. Leaves DIRECTORY/port; DIRECTORY/address and
# DIRECTORY/passfile, for PGPASSFILE; and DIRECTORY/url, which has the password too: others see it in the
# list of processes when a program is given it. The user qv may run programs as the server's user.
qv_make_postgres() {
    local directory=$1 password
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    mkdir -p "$directory"
    chmod 700 "$directory"
    (umask 077 && echo "$password" >"$directory/password")
    ((EUID != 0)) || chown -R postgres: "$directory"
    qv_as_postgres test -w "$directory" ||
        { echo "$directory cannot be reached by the user postgres" >&2 && return 1; }
    qv_as_postgres "$(qv_postgres_program initdb)" --pgdata "$directory/data" --username qv \
        --pwfile "$directory/password" --auth scram-sha-256 --encoding UTF8 --locale C.UTF-8 --no-sync \
        >"$directory/initdb.log" 2>&1 || { cat "$directory/initdb.log" >&2 && return 1; }
    cat >>"$directory/data/postgresql.conf" <<END
listen_addresses = '127.0.0.1'
unix_socket_directories = ''
max_wal_size = 2GB
shared_buffers = 256MB
${QV_POSTGRES_SETTINGS:-}
END
    local port
    port=$(qv_free_port "$directory")
    echo "$port" >"$directory/port"
    echo "postgresql://qv@127.0.0.1:$port/qv" >"$directory/address"
    (umask 077 && echo "127.0.0.1:$port:*:qv:$password" >"$directory/passfile" &&
        echo "postgresql://qv:$password@127.0.0.1:$port/qv" >"$directory/url")
    qv_start_postgres "$directory"
    PGPASSWORD=$password psql -q -h 127.0.0.1 -p "$port" -U qv -d postgres -c 'CREATE DATABASE qv'
}

# qv_start_postgres DIRECTORY: returns when it answers. Also after a kill.
qv_start_postgres() {
    local directory=$1 tries=50
    # The processes of a server that was killed go on for a moment, and keep the next one from
    # starting.
    until qv_as_postgres "$(qv_postgres_program pg_ctl)" start --wait --timeout 60 --silent \
        --pgdata "$directory/data" --log "$directory/log" --options "-p $(<"$directory/port")" \
        </dev/null >/dev/null 2>&1; do
        ((--tries > 0)) || { tail "$directory/log" >&2 && return 1; }
        sleep 0.2
    done
}

qv_stop_postgres() {
    local directory=$1
    [[ -e $directory/data/postmaster.pid ]] || return 0
    qv_as_postgres "$(qv_postgres_program pg_ctl)" stop --mode fast --wait --silent \
        --pgdata "$directory/data" >/dev/null 2>&1 || true
}

# qv_kill_postgres DIRECTORY: as kill -9 on all of it.
qv_kill_postgres() {
    local directory=$1 leader
    leader=$(head -1 "$directory/data/postmaster.pid")
    # Its children notice that it is gone and leave within a moment; a new server waits for them.
    qv_kill "$leader" || return 1
    # A new server takes a name that nobody has reaped for a server that runs.
    rm "$directory/data/postmaster.pid"
}
