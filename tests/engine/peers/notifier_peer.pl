#!/usr/bin/perl
# Plays the notifier of one subscription to a user agent: takes its
# SUBSCRIBE, answers it, then sends the given NOTIFYs in the new dialog and
# reports each reply. Test peer of the engine tests.
#
#   notifier_peer.pl --port LOCALPORT [--answer CODE] NOTIFY...
#
# NOTIFY is CTYPE|SUBSTATE|BODYFILE ("-" leaves the Content-Type out, an
# empty BODYFILE sends no body). With an --answer other than 200 the
# SUBSCRIBE is refused and no NOTIFY is sent. Prints
#   SUBSCRIBE <base64 of the request>
#   NOTIFY <n> REPLY <code> <base64 of the reply>   (or NOTIFY <n> TIMEOUT)
#   DONE
use strict;
use warnings;
use Getopt::Long;
use IO::Socket::INET;
use IO::Select;
use MIME::Base64;

$| = 1;
my ($port, $answer) = (0, 200);
GetOptions('port=i' => \$port, 'answer=i' => \$answer) or die "bad options\n";
die "need --port\n" unless $port;
alarm(120);

my $sock = IO::Socket::INET->new(Proto => 'udp', LocalAddr => '127.0.0.1', LocalPort => $port)
    or die "socket: $!\n";
my $select = IO::Select->new($sock);
print "READY\n";

sub hdr {
    my ($msg, $name) = @_;
    return $1 if $msg =~ /^\Q$name\E:\s*(.*?)\r?$/mi;
    return '';
}

my ($req, $peer);
while (1) {
    die "no SUBSCRIBE\n" unless $select->can_read(60);
    $peer = $sock->recv($req, 65535);
    last if $req =~ /^SUBSCRIBE /;
}
print "SUBSCRIBE ", encode_base64($req, ''), "\n";

my @vias = ($req =~ /^(Via:.*?)\r?$/mig);
my $from = hdr($req, 'From');
my $to = hdr($req, 'To');
my $callid = hdr($req, 'Call-ID');
my $cseq = hdr($req, 'CSeq');
my $totag = "peer$$";
my $resp = "SIP/2.0 $answer " . ($answer == 200 ? 'OK' : 'Refused') . "\r\n"
    . join('', map { "$_\r\n" } @vias)
    . "From: $from\r\nTo: $to;tag=$totag\r\nCall-ID: $callid\r\nCSeq: $cseq\r\n"
    . "Contact: <sip:bob\@127.0.0.1:$port>\r\nExpires: 600\r\nContent-Length: 0\r\n\r\n";
$sock->send($resp, 0, $peer);

if ($answer != 200) {
    print "DONE\n";
    exit 0;
}

my $n = 0;
for my $spec (@ARGV) {
    $n++;
    my ($ctype, $substate, $file) = split /\|/, $spec, 3;
    my $body = '';
    if (defined $file && length $file) {
        open(my $fh, '<', $file) or die "$file: $!\n";
        local $/;
        $body = <$fh>;
        close $fh;
    }
    my $msg = "NOTIFY sip:watcher\@127.0.0.1 SIP/2.0\r\n"
        . "Via: SIP/2.0/UDP 127.0.0.1:$port;branch=z9hG4bK-n$$-$n;rport\r\n"
        . "Max-Forwards: 70\r\n"
        . "From: $to;tag=$totag\r\nTo: $from\r\nCall-ID: $callid\r\nCSeq: $n NOTIFY\r\n"
        . "Contact: <sip:bob\@127.0.0.1:$port>\r\n"
        . "Event: " . hdr($req, 'Event') . "\r\n"
        . "Subscription-State: $substate\r\n"
        . ($ctype ne '-' ? "Content-Type: $ctype\r\n" : '')
        . "Content-Length: " . length($body) . "\r\n\r\n" . $body;
    $sock->send($msg, 0, $peer);
    my $got;
    while (1) {
        unless ($select->can_read(5)) {
            print "NOTIFY $n TIMEOUT\n";
            last;
        }
        my $buf;
        $sock->recv($buf, 65535);
        next unless $buf =~ /^SIP\/2.0 (\d+)/;
        my $code = $1;
        next unless $buf =~ /CSeq:\s*$n NOTIFY/i;
        print "NOTIFY $n REPLY $code ", encode_base64($buf, ''), "\n";
        last;
    }
}
print "DONE\n";
