// Who a turn counts against in the rate limit: the client's address, as the connection shows it or
// as a trusted front proxy passes it on. IPv6 clients are grouped by their /64 network, because
// one machine usually holds a whole /64 and could otherwise take a fresh bucket per address.

export interface ClientAddressSettings {
  /** Header in which the front proxy passes the client's address (the last entry counts). */
  header: string | null;
  /** Addresses of the front proxies whose header is believed; anyone else's is ignored. */
  trustedProxies: readonly string[];
}

/**
 * What to tell the operator at start-up when callers would share one bucket, or a setting does
 * nothing. `peerAddresses`: whether the platform passes each connection's address (Node does).
 */
export function clientAddressWarnings(settings: ClientAddressSettings, peerAddresses: boolean): string[] {
  const { header, trustedProxies } = settings;
  if (!peerAddresses && !header) {
    return [
      "rate limit: every caller shares one bucket, since the platform passes no connection address; " +
        "set RELAY_CLIENT_ADDRESS_HEADER to the header in which it passes the client's address",
    ];
  }
  if (!peerAddresses) return [];
  if (!header && trustedProxies.length > 0) {
    return [
      `rate limit: the callers behind ${trustedProxies.join(", ")} share one bucket; ` +
        "set RELAY_CLIENT_ADDRESS_HEADER to the header in which those proxies pass the client's address",
    ];
  }
  if (header && trustedProxies.length === 0) {
    return [
      "rate limit: RELAY_CLIENT_ADDRESS_HEADER is ignored: set RELAY_TRUSTED_PROXIES to the addresses " +
        "of the front proxies that send it",
    ];
  }
  return [];
}

/**
 * The rate-limit key for a request. `peer` is the connected address where the platform tells it;
 * a platform that does not (a serverless front) is itself the only peer, so its header counts.
 */
export function clientKey(settings: ClientAddressSettings, peer: string | undefined, headerValue: string | undefined) {
  let address = peer;
  const trusted = peer === undefined || settings.trustedProxies.includes(plainAddress(peer));
  if (settings.header && trusted) {
    // The proxy appends the address it saw; earlier entries came from the client.
    const forwarded = headerValue?.split(",").pop()?.trim();
    if (forwarded) address = forwarded;
  }
  return address === undefined ? "unknown" : addressGroup(address);
}

/** An IPv6 address as its /64 network ("2001:db8:0:1::/64"); IPv4 and anything else unchanged. */
export function addressGroup(address: string): string {
  const plain = plainAddress(address);
  if (!plain.includes(":")) return plain;
  const groups = ipv6Groups(plain);
  return groups ? `${groups.slice(0, 4).join(":")}::/64` : plain;
}

/**
 * Without a port ("192.0.2.1:5000", "[2001:db8::1]:5000"; a bare IPv6 address has none), brackets,
 * zone and the IPv4-mapped prefix (::ffff:192.0.2.1 is 192.0.2.1).
 */
function plainAddress(address: string): string {
  const bare = address
    .replace(/^(\d+\.\d+\.\d+\.\d+):\d+$/, "$1")
    .replace(/^\[(.*)\](?::\d+)?$/, "$1")
    .replace(/%.*$/, "")
    .toLowerCase();
  const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/.exec(bare);
  return mapped ? mapped[1]! : bare;
}

/** The eight groups of an IPv6 address, without leading zeros; null when it is not one. */
function ipv6Groups(address: string): string[] | null {
  const halves = address.split("::");
  if (halves.length > 2) return null;
  const split = (part: string | undefined) => (part ? part.split(":") : []);
  const head = split(halves[0]);
  const tail = split(halves[1]);
  // A trailing dotted IPv4 part stands for two groups.
  const last = tail.length ? tail : head;
  const dotted = last[last.length - 1]?.includes(".") ? 1 : 0;
  const missing = 8 - head.length - tail.length - dotted;
  if (halves.length === 1 ? missing !== 0 : missing < 1) return null;
  const groups = [...head, ...Array<string>(halves.length === 1 ? 0 : missing).fill("0"), ...tail];
  if (!groups.slice(0, 4).every((group) => /^[0-9a-f]{1,4}$/.test(group))) return null;
  return groups.map((group) => (/^[0-9a-f]{1,4}$/.test(group) ? group.replace(/^0+(?=.)/, "") : group));
}
