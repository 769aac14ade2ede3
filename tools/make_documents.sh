#!/bin/sh
# Makes the Word documents that the sample disc's pages link to, from the texts below.
# Each text becomes a small HTML file in a temporary folder, which LibreOffice Writer
# turns into a .doc beside the page that links to it (disc/content/html/...).
# Needs LibreOffice Writer (Debian package libreoffice-writer-nogui).
set -eu

html_dir="$(cd "$(dirname "$0")/.." && pwd)/disc/content/html"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

escape() {
    printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'
}

# document PATH TITLE AUTHORS, then the paragraphs on standard input, one a line.
document() {
    src="$work/src/$(dirname "$1")/$(basename "$1" .doc).html"
    mkdir -p "$(dirname "$src")"
    {
        printf '<!DOCTYPE html>\n<html lang="pt-BR"><head><meta charset="utf-8">'
        printf '<title>%s</title>' "$(escape "$2")"
        printf '<style>p { text-align: justify; }</style></head><body>\n'
        printf '<h1>%s</h1>\n<p><i>%s</i></p>\n' "$(escape "$2")" "$(escape "$3")"
        while IFS= read -r paragraph; do
            printf '<p>%s</p>\n' "$(escape "$paragraph")"
        done
        printf '<p><small>IV Congresso Brasileiro de Educação e Tecnologia, Campinas, SP,'
        printf ' 14 a 17 de outubro de 2003.</small></p>\n</body></html>\n'
    } > "$src"
}

document "Mesa 01.doc" \
    "Mesa 01: Formação de professores para a cultura digital" \
    "Ana Lúcia Ferreira, Otávio Nunes Barreto" <<'EOF'
Resumo. O texto discute como os cursos de licenciatura e a formação continuada preparam o professor para ensinar num mundo em que a informação circula por redes. Partimos de entrevistas com quarenta professores da rede estadual paulista.
A maior parte dos entrevistados aprendeu a usar o computador sozinha ou com os próprios filhos. Os cursos oferecidos pelas secretarias ensinaram a operar programas, mas raramente discutiram o que fazer com eles em sala de aula.
Propomos que a formação parta dos problemas de ensino que o professor já conhece: a leitura, a resolução de problemas, a pesquisa escolar. A tecnologia entra como recurso para esses problemas, e não como conteúdo a mais.
Palavras-chave: formação de professores; cultura digital; formação continuada.
EOF

document "Mesa 02.doc" \
    "Mesa 02: O currículo diante da internet" \
    "Márcia Regina Toledo, Benedito Carvalho Prado" <<'EOF'
Resumo. A chegada da internet às escolas pôs em questão a ideia de um currículo fechado, organizado em listas de conteúdos. Este trabalho analisa os projetos pedagógicos de doze escolas que participam de redes de projetos colaborativos.
Nas escolas estudadas, os projetos em rede aproximaram disciplinas que antes não conversavam: a Geografia e a Língua Portuguesa, as Ciências e a Matemática. Ao mesmo tempo, a pressão dos exames externos manteve a grade tradicional quase intacta.
Concluímos que o currículo muda menos pela tecnologia do que pelo tempo que a escola dá aos professores para planejar juntos.
Palavras-chave: currículo; internet; projetos colaborativos.
EOF

document "Educação a distância no sertão.doc" \
    "Educação a distância no sertão: rádio e internet na formação de professores" \
    "José Cícero Albuquerque, Raimunda Feitosa" <<'EOF'
Resumo. Relatamos um curso de formação em serviço para professores leigos de sete municípios do sertão pernambucano, que combinou programas de rádio semanais com encontros presenciais e, a partir do segundo ano, com um fórum na internet.
O rádio chegou a todos os cursistas, inclusive aos que viviam longe das sedes dos municípios. A internet, disponível apenas nos polos, serviu sobretudo para a troca de planos de aula e de materiais entre os tutores.
A taxa de conclusão foi de 81 por cento. Os cursistas apontaram como decisivos a regularidade dos programas e a presença do tutor nos encontros mensais.
Palavras-chave: educação a distância; rádio educativo; professores leigos.
EOF

document "Informática na escola pública.doc" \
    "Informática na escola pública: dez anos de laboratórios em Campinas" \
    "Rogério Antunes Lima" <<'EOF'
Resumo. Este estudo acompanha a trajetória dos laboratórios de informática instalados nas escolas municipais de Campinas entre 1993 e 2003: os equipamentos, os monitores, os projetos e o uso efetivo pelos alunos.
Os primeiros laboratórios ficaram muitas vezes trancados por falta de quem os cuidasse. A contratação de monitores e a reserva de horas de trabalho coletivo para os professores mudaram esse quadro a partir de 1997.
O uso mais frequente continua sendo a pesquisa escolar e a produção de textos. Os projetos de autoria, em que os alunos criam jornais, páginas e vídeos, aparecem nas escolas em que a direção os apoiou desde o início.
Palavras-chave: informática educativa; escola pública; políticas públicas.
EOF

document "Avaliação de software educativo.doc" \
    "Avaliação de software educativo: critérios para o professor" \
    "Sílvia Andrade Coelho, Marcos Vinícius Tavares" <<'EOF'
Resumo. Propomos uma ficha de avaliação de programas educativos pensada para o professor, e não para o especialista em informática. A ficha foi testada por sessenta professores com vinte programas disponíveis no mercado brasileiro.
A ficha tem quatro partes: a proposta pedagógica do programa, a interação que ele permite ao aluno, a qualidade do conteúdo e as condições de uso na escola, como o tempo de cada atividade e o número de alunos por máquina.
Os professores consideraram a ficha útil principalmente para comparar programas antes da compra e para planejar as aulas no laboratório.
Palavras-chave: software educativo; avaliação; prática docente.
EOF

document "Leitura_e_hipertexto.doc" \
    "Leitura e hipertexto no ensino fundamental" \
    "Beatriz Lemos Campos" <<'EOF'
Resumo. Como leem as crianças quando o texto se abre em links? Observamos duas turmas de quinta série durante um semestre de atividades de leitura em páginas da internet e em enciclopédias em CD-ROM.
Os alunos mais experientes com o livro impresso foram também os que melhor se orientaram no hipertexto: voltavam ao ponto de partida, comparavam fontes e resumiam o que liam. Os demais tendiam a seguir links ao acaso.
A leitura de hipertextos precisa ser ensinada, como a do livro. Sugerimos atividades de leitura orientada, com perguntas que obrigam o aluno a escolher um caminho e justificar a escolha.
Palavras-chave: leitura; hipertexto; ensino fundamental.
EOF

document "Jogos & aprendizagem.doc" \
    "Jogos & aprendizagem: a matemática em jogo" \
    "Fernando Quintela, Larissa Mota" <<'EOF'
Resumo. Analisamos o uso de jogos de computador nas aulas de Matemática de três escolas estaduais, com atenção ao que os alunos dizem enquanto jogam em duplas.
Os jogos de estratégia levaram os alunos a formular hipóteses e a discutir regras, o que raramente acontecia nas aulas de exercícios. Os jogos de treino de contas, ao contrário, pouco acrescentaram às listas em papel.
O professor tem um papel central depois do jogo: é na conversa sobre as jogadas que a matemática aparece de forma explícita.
Palavras-chave: jogos; educação matemática; interação.
EOF

document "Pôster 12.doc" \
    "Pôster 12: Rádio na escola, a voz dos alunos" \
    "Tiago Rezende, Juliana Moreira Dias" <<'EOF'
Resumo. Numa escola de ensino fundamental de Sumaré, os alunos de sétima e oitava séries mantêm há dois anos uma rádio que transmite no recreio, com notícias, entrevistas e música.
A produção dos programas envolve pesquisa, escrita de roteiros e leitura em voz alta, e passou a fazer parte do planejamento de Língua Portuguesa e de História.
Os professores relatam melhora na expressão oral e no interesse pela leitura de jornais, e a rádio tornou-se um espaço de participação dos alunos na vida da escola.
EOF

document "Oficina de vídeo.doc" \
    "Oficina de vídeo na sala de aula" \
    "Lívia Fontes Ribeiro" <<'EOF'
Resumo. Relato de uma oficina de vídeo com uma câmera doméstica e um computador de edição, oferecida a professores de escolas públicas durante o congresso.
Em quatro horas, cada grupo planejou, gravou e editou um vídeo de três minutos sobre um tema do currículo. O roteiro em quadros, desenhado à mão, foi a etapa mais valorizada pelos participantes.
A oficina mostrou que o vídeo pode entrar na escola com pouco equipamento, desde que o professor domine a linguagem do roteiro antes da técnica.
EOF

document "mesas/Relato da Mesa.doc" \
    "Relato da Mesa: Tecnologia e inclusão" \
    "Paulo Henrique Sá (relator)" <<'EOF'
A mesa-redonda reuniu pesquisadores e gestores para discutir se as tecnologias na escola reduzem ou ampliam as desigualdades entre os alunos.
Renata Guimarães apresentou dados de telecentros da periferia de São Paulo, onde a escola é, para muitos jovens, o único lugar de acesso à internet. José Cícero Albuquerque lembrou que no sertão o rádio ainda chega mais longe que qualquer rede.
Sílvia Andrade Coelho defendeu que a inclusão depende menos das máquinas do que da formação de quem as usa com os alunos. A mesa terminou com a proposta de um observatório das políticas de inclusão digital nas escolas.
EOF

document "mesas/Debate final.doc" \
    "Debate final: as perguntas do público" \
    "Transcrição revista pelos participantes" <<'EOF'
Pergunta: Como manter os laboratórios funcionando quando falta verba para a manutenção? Resposta de Sílvia Andrade Coelho: com parcerias locais e, sobretudo, com o uso diário; laboratório usado é laboratório que a comunidade defende.
Pergunta: A internet não vai substituir o professor? Resposta de Renata Guimarães: a internet substitui a enciclopédia, não o professor. Quem ensina a perguntar continua sendo ele.
Pergunta: Que tecnologia usar numa escola sem energia elétrica regular? Resposta de José Cícero Albuquerque: o rádio de pilha, o livro e a boa conversa. A tecnologia certa é a que a escola consegue manter.
EOF

document "Painel Inclusão Digital.doc" \
    "Painel Inclusão Digital: telecentros e escolas na periferia" \
    "Renata Guimarães" <<'EOF'
Resumo. O painel apresenta um levantamento em oito telecentros comunitários da zona leste de São Paulo e nas escolas vizinhas a eles.
Dois terços dos frequentadores dos telecentros são estudantes, que os usam para trabalhos escolares. As escolas, porém, raramente conhecem os telecentros ou combinam atividades com eles.
Sugerimos que as escolas incluam os telecentros no seu planejamento, como fazem com as bibliotecas públicas.
EOF

document "Painel Escola Conectada.doc" \
    "Painel Escola Conectada: a internet chega à zona rural" \
    "Edson Pacheco, Luana Bittencourt" <<'EOF'
Resumo. Relato da ligação à internet, por antena de satélite, de uma escola multisseriada na zona rural de Lavras, Minas Gerais.
No primeiro ano, a conexão serviu para a correspondência com escolas de outros estados e para a consulta a jornais pelos alunos mais velhos, que passaram a ensinar os menores.
As maiores dificuldades foram a instabilidade da conexão nos dias de chuva e a falta de suporte técnico próximo.
EOF

# One conversion per folder, with a private LibreOffice profile so that a running
# office or another conversion does not get in the way.
find "$work/src" -type d | while IFS= read -r folder; do
    set -- "$folder"/*.html
    [ -e "$1" ] || continue
    out="$html_dir/${folder#"$work/src"}"
    mkdir -p "$out"
    soffice -env:UserInstallation="file://$work/profile" --headless \
        --infilter="HTML (StarWriter)" --convert-to "doc:MS Word 97" --outdir "$out" "$@" \
        2>/dev/null
done
